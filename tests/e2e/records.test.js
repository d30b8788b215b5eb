// The records screens in the real window, from an empty data folder: clients
// with the probable-duplicate warning, a case of two clients with the
// suggested number, a power of attorney through its form and a second one for
// the same client refused, the search palette finding all three with a query
// typed without hamza or diacritics, archiving and restoring a case from its
// page, the keyboard alone through a client's creation and through a long
// client list and a long list of hits, and axe-core on each screen at both
// sizes and languages.
import {
  AR,
  assert,
  audit,
  auditBothLanguages,
  click,
  control,
  equal,
  field,
  fill,
  inPage,
  invoke,
  Key,
  keepScreenshot,
  PAGE_HELPERS,
  PageApp,
  pageTest,
  said,
  settled,
  setUpOnPage,
  SMALLEST,
  switchLanguage,
  waitFor,
  waitSaid,
  WIDE,
  windowSize,
} from "./helpers.js";

// Stored with its diacritics and hamza; searched as users type it.
const FIRST = "أَحْمَد عبد الرحيم";
const SAME_OTHER_ALEF = "احمد عبد الرحيم";
const SECOND = "منى سالم";
const PHONE = "01001234567";

const path = (d) => d.executeScript("return location.pathname + location.search");
const waitPath = (d, want) => waitFor(`the address ${want}`, async () => (typeof want === "string" ? (await path(d)) === want : want.test(await path(d))));

async function go(d, to) {
  await d.executeScript("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));", to);
  await waitPath(d, to);
}

const headingText = (d) => d.executeScript("const h = document.querySelector('main h1'); return h ? h.textContent.trim() : null;");
const waitHeading = (d, text) => waitFor(`the heading "${text}"`, async () => (await headingText(d)) === text);

// The options of the open list box, as shown.
const options = (d) =>
  d.executeScript(`${PAGE_HELPERS} return Array.from(document.querySelectorAll("[role=option]")).filter(visible).map(textOf);`);

async function newClient(d, name, phone) {
  await go(d, "/clients/new");
  await waitHeading(d, AR.clients.newTitle);
  const number = await field(d, AR.clients.fields.internalNumber);
  await waitFor("the suggested client number", async () => (await number.getAttribute("value")) !== "");
  await fill(d, AR.clients.fields.fullName, name);
  if (phone) await fill(d, AR.clients.fields.primaryPhone, phone);
  await click(d, AR.clients.save);
}

async function pickClient(d, typed) {
  const picker = await field(d, AR.cases.fields.clients);
  await picker.sendKeys(typed);
  await waitFor(`a client option for "${typed}"`, async () => (await options(d)).length > 0);
  await picker.sendKeys(Key.ARROW_DOWN, Key.ENTER);
}

// The option that reads `name` (typed first as `typed`), by the arrow keys and
// Enter; Escape then closes the list.
async function chooseClient(d, typed, name, label) {
  const picker = await field(d, label);
  await picker.sendKeys(typed);
  await waitFor(`the option "${name}"`, async () => (await options(d)).includes(name));
  const shown = await options(d);
  // Up to the first option, then down to the one wanted.
  for (let i = 0; i < shown.length; i++) await picker.sendKeys(Key.ARROW_UP);
  for (let i = 0; i < shown.indexOf(name); i++) await picker.sendKeys(Key.ARROW_DOWN);
  await picker.sendKeys(Key.ENTER, Key.ESCAPE);
  await waitFor("the list to close", async () => (await options(d)).length === 0);
  return picker;
}

// Texts as read, without the isolation marks around numbers and Latin words.
const plain = (text) => text.replace(/[\u2066-\u2069\u200e\u200f]/g, "");
const poaLabel = (number) => AR.poa.labelPrefix.replace("{{number}}", number);

// The options of the open list box with their state, as a user sees them.
const optionStates = (d) =>
  d.executeScript(`${PAGE_HELPERS}
    return Array.from(document.querySelectorAll("[role=option]")).filter(visible)
      .map((el) => ({ text: textOf(el), disabled: el.getAttribute("aria-disabled") === "true" }));`);

// Ctrl+K, the query typed, then the hit whose text starts with `group`, by the
// arrow keys and Enter; the address it leads to.
async function findThroughPalette(d, query, group) {
  await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  const search = await waitFor("the search field", () => d.executeScript("return document.querySelector('.global-search-palette input')"));
  await search.sendKeys(query);
  try {
    await waitFor(`a hit among "${group}"`, async () => (await options(d)).some((hit) => hit.startsWith(group)));
  } catch (e) {
    // Where the typing went, should it be lost: the field's text and what has the focus.
    const where = await d.executeScript(
      "const a = document.activeElement; return JSON.stringify({ typed: arguments[0].value, focus: a && (a.tagName + ' ' + (a.getAttribute('aria-label') || a.textContent || '').slice(0, 40)) })",
      search,
    );
    throw new Error(`${e.message}; ${where}`);
  }
  const index = (await options(d)).findIndex((hit) => hit.startsWith(group));
  for (let i = 0; i < index; i++) await search.sendKeys(Key.ARROW_DOWN);
  await search.sendKeys(Key.ENTER);
  await waitFor("the palette to close", async () => (await d.executeScript("return document.querySelector('.global-search-palette')")) === null);
  return path(d);
}

pageTest("clients, a duplicate met and confirmed, a case of two clients, the search palette and archiving", async (ctx) => {
  const app = await PageApp.start(ctx, "records");
  const d = app.driver;
  await setUpOnPage(app);
  await windowSize(d, WIDE);

  // The first client, then the same name with another alef spelling.
  await newClient(d, FIRST, PHONE);
  await waitPath(d, /^\/clients\/(?!new$)[^/]+$/);
  const first_id = (await path(d)).split("/")[2];
  await waitHeading(d, FIRST);
  await keepScreenshot(d, "client-file-ar");
  await newClient(d, SAME_OTHER_ALEF);
  await waitFor("the duplicate warning", async () => (await said(d)).some((text) => text.startsWith(AR.clients.duplicateWarning)));
  await keepScreenshot(d, "client-duplicate-warning-ar");
  await click(d, AR.clients.confirmCreate);
  await waitPath(d, /^\/clients\/(?!new$)[^/]+$/);
  assert((await path(d)) !== `/clients/${first_id}`, "the confirmed duplicate is a client of its own");
  await newClient(d, SECOND);
  await waitHeading(d, SECOND);

  await go(d, "/clients");
  await waitFor("three clients listed", async () => (await d.executeScript("return document.querySelectorAll('main tbody tr[data-index]').length")) === 3);
  await keepScreenshot(d, "client-list-ar");

  // A case of two clients, with the number the page suggests.
  await go(d, "/cases/new");
  await waitHeading(d, AR.cases.newTitle);
  const number = await field(d, AR.cases.fields.caseNumber);
  await waitFor("the suggested case number", async () => (await number.getAttribute("value")) === "1");
  await pickClient(d, "احمد");
  await pickClient(d, "منى");
  await fill(d, AR.cases.fields.officialNumber, "4521");
  await fill(d, AR.cases.fields.caseYear, "٢٠٢٦");
  await keepScreenshot(d, "case-new-ar");
  await click(d, AR.cases.save);
  await waitPath(d, /^\/cases\/(?!new$)[^/]+$/);
  const case_id = (await path(d)).split("/")[2];
  const stored = await invoke(d, "case_get", { id: case_id });
  assert(stored.ok, `case_get: ${JSON.stringify(stored)}`);
  equal([stored.value.internalNumber, stored.value.officialYear, stored.value.clients.length], ["1", 2026, 2], "the saved case");

  await go(d, "/cases");
  await waitFor("the case listed", async () => (await d.executeScript("return document.querySelectorAll('main tbody tr.clickable-row').length")) === 1);
  await keepScreenshot(d, "case-list-ar");

  // A power of attorney through its form: a client, a lawyer, the date of
  // issue (the year is taken from it).
  await go(d, "/powers-of-attorney/new");
  await waitHeading(d, AR.poa.add);
  const sequence = await field(d, AR.poa.fields.internalSequence);
  await waitFor("the suggested power-of-attorney number", async () => (await sequence.getAttribute("value")) === "1");
  await fill(d, AR.poa.fields.officialNumber, "778");
  await fill(d, AR.poa.fields.issueDate, "15/03/2026");
  await fill(d, AR.poa.fields.notaryOffice, "مكتب توثيق الجيزة");
  await chooseClient(d, "احمد", FIRST, AR.poa.tabs.clients);
  await click(d, AR.poa.addLawyer);
  await fill(d, AR.poa.fields.lawyerName, "سامي عبد الله");
  await click(d, AR.poa.save);
  await waitPath(d, /^\/powers-of-attorney\/(?!new$)[^/]+$/);
  const poa_id = (await path(d)).split("/")[2];
  await waitFor("the power of attorney's file", async () => plain((await headingText(d)) ?? "") === poaLabel("1"));
  await keepScreenshot(d, "power-of-attorney-file-ar");
  const poa = await invoke(d, "power_of_attorney_get", { id: poa_id });
  assert(poa.ok, `power_of_attorney_get: ${JSON.stringify(poa)}`);
  equal(
    [poa.value.officialNumber, poa.value.issueDate, poa.value.issueYear, poa.value.clients.map((c) => c.id), poa.value.lawyers.map((l) => l.fullName)],
    ["778", "2026-03-15", 2026, [first_id], ["سامي عبد الله"]],
    "the saved power of attorney",
  );

  // A second one for the same client: the client is shown with the power of
  // attorney that holds them and cannot be chosen.
  await go(d, "/powers-of-attorney/new");
  await waitHeading(d, AR.poa.add);
  await waitFor("the next number", async () => (await (await field(d, AR.poa.fields.internalSequence)).getAttribute("value")) === "2");
  const picker = await field(d, AR.poa.tabs.clients);
  await picker.sendKeys("احمد");
  await waitFor("both Ahmads offered", async () => (await optionStates(d)).length === 2);
  const offered = (await optionStates(d)).map(({ text, disabled }) => ({ text: plain(text), disabled }));
  const held = offered.find((o) => o.text.startsWith(FIRST));
  equal(held, { text: `${FIRST} · ${poaLabel("1")}`, disabled: true }, "the held client, named with its power of attorney");
  assert(offered.some((o) => o.text === SAME_OTHER_ALEF && !o.disabled), `the other client stays free: ${JSON.stringify(offered)}`);
  await keepScreenshot(d, "power-of-attorney-held-client-ar");
  await picker.sendKeys(Key.ESCAPE);
  // A client taken meanwhile (the form's list is older than the write) is
  // refused by the back end, with its text, and the form keeps its entries.
  const others = await invoke(d, "client_list", { input: {} });
  assert(others.ok, `client_list: ${JSON.stringify(others)}`);
  const second_id = others.value.find((c) => c.fullName === SECOND).id;
  const taken = await invoke(d, "power_of_attorney_create", { input: { internalSequence: "9", clientIds: [second_id], lawyers: [] } });
  assert(taken.ok, `power_of_attorney_create: ${JSON.stringify(taken)}`);
  await picker.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await chooseClient(d, "منى", SECOND, AR.poa.tabs.clients);
  await click(d, AR.poa.save);
  await waitSaid(d, AR.errors.CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY);
  equal(await path(d), "/powers-of-attorney/new", "still on the form");
  equal(await (await field(d, AR.poa.fields.internalSequence)).getAttribute("value"), "2", "the entries kept");
  await d.executeScript("document.querySelector('main [role=alert]').scrollIntoView({ block: 'center' })");
  await keepScreenshot(d, "power-of-attorney-refused-ar");
  const listed = await invoke(d, "power_of_attorney_list", { input: { includeArchived: true } });
  assert(listed.ok, `power_of_attorney_list: ${JSON.stringify(listed)}`);
  equal(listed.value.map((p) => p.internalSequence).sort(), ["1", "9"], "no second power of attorney for the same client");

  // Ctrl+K, a query without hamza and diacritics: the case, both clients and the power of attorney.
  await go(d, "/clients");
  await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  const search = await waitFor("the search field", () => d.executeScript("return document.querySelector('.global-search-palette input')"));
  await search.sendKeys("احمد");
  await waitFor("the hits", async () => (await options(d)).length === 4);
  const hits = (await options(d)).map(plain);
  equal(hits[0], `${AR.search.groups.case}1 — 4521`, "the case comes first");
  const groups = Object.values(AR.search.groups);
  equal(hits.slice(1).map((hit) => groups.find((group) => hit.startsWith(group))), [AR.search.groups.client, AR.search.groups.client, AR.search.groups.power_of_attorney], `the clients, then the power of attorney: ${hits}`);
  await keepScreenshot(d, "search-palette-ar");
  await search.sendKeys(Key.ESCAPE);
  equal(await findThroughPalette(d, "احمد", AR.search.groups.power_of_attorney), `/powers-of-attorney/${poa_id}`, "the power of attorney found");
  equal(await findThroughPalette(d, "احمد", AR.search.groups.case), `/cases/${case_id}`, "the case found");
  assert(/^\/clients\/[^/]+$/.test(await findThroughPalette(d, "احمد عبد الرحيم", AR.search.groups.client)), "a client found");

  // Archive and restore from the case page's buttons.
  await go(d, `/cases/${case_id}`);
  await waitHeading(d, "1");
  await click(d, AR.records.archive);
  await click(d, AR.cases.detail.archiveTitle);
  await waitSaid(d, AR.cases.detail.archivedNotice);
  await control(d, AR.records.restore);
  await keepScreenshot(d, "case-archived-ar");
  const archived = await invoke(d, "case_get", { id: case_id });
  assert(archived.ok && archived.value.archivedAt !== null, `archived: ${JSON.stringify(archived)}`);
  // Archived cases leave the list and come back with the switch.
  await go(d, "/cases");
  await waitFor("no active case listed", async () => (await d.executeScript("return document.querySelectorAll('main tbody tr').length")) === 0);
  await (await settled(d, await field(d, AR.cases.showArchived))).click();
  await waitFor("the archived case with its badge", async () =>
    (await d.executeScript("return Array.from(document.querySelectorAll('main tbody tr')).map((r) => r.textContent).join()")).includes(AR.cases.archivedBadge),
  );
  await go(d, `/cases/${case_id}`);
  await waitHeading(d, "1");
  await click(d, AR.records.restore);
  await control(d, AR.records.archive);
  await waitFor("the archived notice gone", async () => !(await said(d)).includes(AR.cases.detail.archivedNotice));
  const restored = await invoke(d, "case_get", { id: case_id });
  assert(restored.ok && restored.value.archivedAt === null, `restored: ${JSON.stringify(restored)}`);
  await go(d, "/clients");
  await go(d, "/cases");
  await waitFor("the case active again", async () =>
    (await d.executeScript("return Array.from(document.querySelectorAll('main tbody tr')).map((r) => r.textContent).join()")).includes(AR.cases.status.ACTIVE),
  );
}, { limitMs: 300000 });

pageTest("a client is created with Tab, Enter and Escape alone", async (ctx) => {
  const app = await PageApp.start(ctx, "records-keys");
  const d = app.driver;
  await setUpOnPage(app);
  await go(d, "/clients");
  await waitHeading(d, AR.clients.title);
  const focusedName = () => d.executeScript(`${PAGE_HELPERS} const el = document.activeElement; return el ? (el.labels && el.labels[0] ? textOf(el.labels[0]) : nameOf(el)) : "";`);
  const tabTo = async (want) => {
    const seen = [];
    for (let i = 0; i < 40; i++) {
      await d.actions().sendKeys(Key.TAB).perform();
      const now = (await focusedName()).replace(/\s*\*$/, "");
      seen.push(now);
      if (now === want) return;
    }
    throw new Error(`Tab never reached "${want}": ${seen.join(" → ")}`);
  };
  await tabTo(AR.clients.newButton);
  await d.actions().sendKeys(Key.ENTER).perform();
  await waitHeading(d, AR.clients.newTitle);
  await waitFor("the focus in the name", async () => (await focusedName()).startsWith(AR.clients.fields.fullName));
  await d.actions().sendKeys("سلمى فؤاد").perform();
  await tabTo(AR.clients.fields.primaryPhone);
  await d.actions().sendKeys(PHONE).perform();
  // Escape in a plain field changes nothing; Enter submits the form.
  await d.actions().sendKeys(Key.ESCAPE, Key.ENTER).perform();
  await waitHeading(d, "سلمى فؤاد");
  await control(d, AR.records.edit);
});

pageTest("the new-case page opened for a client made just before chooses that client, and follows the address's client", async (ctx) => {
  const app = await PageApp.start(ctx, "records-new-case-client");
  const d = app.driver;
  await setUpOnPage(app);
  const first = await invoke(d, "client_create", { input: { internalNumber: "C-1", fullName: SECOND } });
  assert(first.ok, `client_create: ${JSON.stringify(first)}`);
  const chosen = () => d.executeScript("return Array.from(document.querySelectorAll('main fieldset ul li')).map((li) => li.textContent.trim())");
  // The client list is read (and kept) before the new client exists.
  await go(d, "/cases/new");
  await waitHeading(d, AR.cases.newTitle);
  await waitFor("the client list", () => d.executeScript("return !document.querySelector('main [role=status]')"));

  await newClient(d, "سلمى فؤاد", PHONE);
  await waitHeading(d, "سلمى فؤاد");
  await click(d, AR.clients.detail.newCase);
  await waitPath(d, /^\/cases\/new\?client=/);
  await waitHeading(d, AR.cases.newTitle);
  await waitFor("the new client chosen", async () => equalTexts(await chosen(), ["سلمى فؤاد"]));
  // Settled: the list asked again still holds it.
  await waitFor("the client list", () => d.executeScript("return !document.querySelector('main [role=status]')"));
  equal(await chosen(), ["سلمى فؤاد"], "the new client stays chosen");

  await go(d, `/cases/new?client=${first.value.id}`);
  await waitFor("the address's client chosen in place of the other", async () => equalTexts(await chosen(), [SECOND]));
});

const equalTexts = (got, want) => JSON.stringify(got) === JSON.stringify(want);

// The long lists draw only the rows in view: the keyboard must still reach
// every row, in the back end's order, with the rows it reaches drawn.
pageTest("Tab walks a long client list and the arrow keys a long list of hits, past the rows first drawn", async (ctx) => {
  const app = await PageApp.start(ctx, "records-long");
  const d = app.driver;
  await setUpOnPage(app);
  await windowSize(d, SMALLEST);
  const made = await inPage(
    d,
    `await Promise.all(Array.from({ length: 150 }, (_, i) => window.__SHELL__.invoke("client_create", { input: {
       internalNumber: "L-" + String(i + 1).padStart(3, "0"), fullName: "موكل رقم " + (i + 1), primaryPhone: "", confirmDuplicate: true } })));
     return true;`,
  );
  assert(made.ok, `making the clients: ${JSON.stringify(made)}`);
  const listed = await invoke(d, "client_list", { input: { includeArchived: false } });
  assert(listed.ok && listed.value.length === 150, `client_list: ${JSON.stringify(listed).slice(0, 200)}`);

  await go(d, "/clients");
  await waitFor("the first rows", async () => (await d.executeScript("return document.querySelectorAll('main tbody tr[data-index]').length")) > 0);
  const drawn = await d.executeScript("return document.querySelectorAll('main tbody tr[data-index]').length");
  assert(drawn < 100, `only the rows around the window are drawn (${drawn})`);
  await d.executeScript("document.querySelector('main tbody tr[data-index] a').focus()");
  const focusedRow = () =>
    d.executeScript(`const a = document.activeElement; const row = a && a.closest("tr[data-index]");
      if (!row) return null; const box = a.getBoundingClientRect();
      return { index: Number(row.dataset.index), rowindex: row.getAttribute("aria-rowindex"), name: a.textContent, inView: box.top >= 0 && box.bottom <= innerHeight };`);
  for (let i = 1; i <= 120; i++) await d.actions().sendKeys(Key.TAB).perform();
  const row = await focusedRow();
  equal(row, { index: 120, rowindex: "122", name: listed.value[120].fullName, inView: true }, "the 121st row after 120 Tabs");

  await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  const search = await waitFor("the search field", () => d.executeScript("return document.querySelector('.global-search-palette input')"));
  await search.sendKeys("موكل");
  await waitFor("the hits", async () => (await options(d)).length > 0);
  for (let i = 1; i <= 90; i++) await search.sendKeys(Key.ARROW_DOWN);
  const active = await d.executeScript(`const input = document.querySelector(".global-search-palette input");
    const option = document.getElementById(input.getAttribute("aria-activedescendant"));
    if (!option) return null; const box = option.getBoundingClientRect(), view = option.closest("[role=listbox]").parentElement.getBoundingClientRect();
    return { posinset: option.getAttribute("aria-posinset"), setsize: option.getAttribute("aria-setsize"), selected: option.getAttribute("aria-selected"), inView: box.top >= view.top && box.bottom <= view.bottom + 0.5 };`);
  equal(active, { posinset: "91", setsize: "150", selected: "true", inView: true }, "the 91st hit after 90 arrow keys");
  const hits = await invoke(d, "search_global", { query: "موكل" });
  assert(hits.ok, `search_global: ${JSON.stringify(hits)}`);
  await search.sendKeys(Key.ENTER);
  await waitPath(d, `/clients/${hits.value[90].entityId}`);

  // The new case's client picker holds all 150 clients, and draws only those in its box's view.
  await go(d, "/cases/new");
  await waitHeading(d, AR.cases.newTitle);
  const number = await field(d, AR.cases.fields.caseNumber);
  await waitFor("the suggested case number", async () => (await number.getAttribute("value")) !== "");
  await waitFor("the client list", () => d.executeScript("return !document.querySelector('main [role=status]')"));
  await (await field(d, AR.cases.fields.clients)).click();
  await waitFor("the client options", async () => (await options(d)).length > 0);
  for (let i = 1; i <= 90; i++) await d.actions().sendKeys(Key.ARROW_DOWN).perform();
  const reached = await d.executeScript(`const input = document.activeElement;
    const option = document.getElementById(input.getAttribute("aria-activedescendant"));
    if (!option) return null;
    const box = option.getBoundingClientRect(), view = option.closest("[role=listbox]").parentElement.getBoundingClientRect();
    return { posinset: option.getAttribute("aria-posinset"), setsize: option.getAttribute("aria-setsize"), selected: option.getAttribute("aria-selected"),
      inView: box.top >= view.top && box.bottom <= view.bottom + 0.5, few: document.querySelectorAll("[role=option]").length < 60, name: option.textContent };`);
  const name = reached?.name;
  delete reached?.name;
  equal(reached, { posinset: "91", setsize: "150", selected: "true", inView: true, few: true }, "the 91st client option after 90 arrow keys");
  await d.actions().sendKeys(Key.ENTER).perform();
  await waitFor(`the chosen client "${name}"`, async () => (await d.executeScript("return Array.from(document.querySelectorAll('main fieldset ul li')).map((li) => li.textContent.trim())")).includes(name));
});

pageTest("axe-core finds nothing on the records screens, in Arabic and English at 1280×800 and 760×560", async (ctx) => {
  const app = await PageApp.start(ctx, "records-axe");
  const d = app.driver;
  await setUpOnPage(app);
  await windowSize(d, WIDE);
  const client = await invoke(d, "client_create", { input: { internalNumber: "1", fullName: FIRST, primaryPhone: PHONE, confirmDuplicate: false } });
  assert(client.ok, `client_create: ${JSON.stringify(client)}`);
  const made = await invoke(d, "case_create", { input: { internalNumber: "1", officialNumber: "12", officialYear: 2026, status: "ACTIVE", clients: [{ clientId: client.value.id }] } });
  assert(made.ok, `case_create: ${JSON.stringify(made)}`);
  const poa = await invoke(d, "power_of_attorney_create", { input: { internalSequence: "1", officialNumber: "778", issueDate: "2026-03-15", issueYear: 2026, clientIds: [client.value.id], lawyers: [{ fullName: "سامي عبد الله", barNumber: "5521" }] } });
  assert(poa.ok, `power_of_attorney_create: ${JSON.stringify(poa)}`);

  const screens = [
    ["/clients", AR.clients.title, "the client list", null],
    ["/clients/new", AR.clients.newTitle, "the new client", "client-new-ar"],
    [`/clients/${client.value.id}`, FIRST, "the client file", null],
    ["/cases", AR.cases.title, "the case list", null],
    ["/cases/new", AR.cases.newTitle, "the new case", null],
    ["/powers-of-attorney", AR.poa.title, "the power-of-attorney list", "power-of-attorney-list-ar"],
    ["/powers-of-attorney/new", AR.poa.add, "the new power of attorney", "power-of-attorney-new-ar"],
    [`/powers-of-attorney/${poa.value.id}`, poaLabel("1"), "the power-of-attorney file", null],
    ["/no-such-screen", AR.app.notFound.title, "the screen of an unknown address", null],
  ];
  // The files' other tabs, each with the record's links shown.
  const tabs = [
    ...["cases", "poas", "account", "attachments"].map((tab) => [`/clients/${client.value.id}`, FIRST, AR.clients.detail.tabs[tab]]),
    [`/cases/${made.value.id}`, null, AR.cases.detail.tabs.relationships],
    ...["clients", "lawyers", "cases", "documents"].map((tab) => [`/powers-of-attorney/${poa.value.id}`, poaLabel("1"), AR.poa.tabs[tab]]),
  ];
  for (const [to, heading, tab] of tabs) screens.push([to, heading, `the tab "${tab}" of ${to.split("/")[1]}`, null, tab]);
  for (const [to, heading, what, picture, tab] of screens) {
    await windowSize(d, WIDE);
    await go(d, to);
    if (heading) await waitFor(`the heading "${heading}"`, async () => plain((await headingText(d)) ?? "") === heading);
    if (tab) {
      const chosen = await waitFor(`the tab "${tab}"`, () =>
        d.executeScript(
          "const tab = Array.from(document.querySelectorAll('main [role=tab]')).find((el) => el.textContent.trim().startsWith(arguments[0])); if (tab) tab.click(); return tab ? tab.getAttribute('aria-selected') === 'true' : false;",
          tab,
        ),
      );
      assert(chosen, `the tab "${tab}" chosen`);
    }
    // The screen shows what it loaded: no loading placeholder is left and its layout is still.
    await waitFor(`${what} loaded`, () => d.executeScript("return !!document.querySelector('main') && !document.querySelector('main .animate-pulse')"));
    await settled(d, await d.executeScript("return document.querySelector('main')"));
    if (picture) await keepScreenshot(d, picture);
    await auditBothLanguages(d, what);
  }
  // The palette is modal: the language is switched with it closed.
  for (const language of ["ar", "en"]) {
    await windowSize(d, WIDE);
    if (language === "en") await switchLanguage(d, "en");
    await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    const search = await waitFor("the search field", () => d.executeScript("return document.querySelector('.global-search-palette input')"));
    await search.sendKeys("احمد");
    await waitFor("the hits", async () => (await options(d)).length > 0);
    await audit(d, "the search palette");
    await search.sendKeys(Key.ESCAPE);
  }
  await switchLanguage(d, "ar");
}, { limitMs: 420000 });
