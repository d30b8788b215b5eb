// The records screens in the real window, from an empty data folder: clients
// with the probable-duplicate warning, a case of two clients with the
// suggested number, the search palette with a query typed without hamza or
// diacritics, archiving and restoring a case, the keyboard alone through a
// client's creation, and axe-core on each screen at both sizes and languages.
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

pageTest("clients, a duplicate met and confirmed, a case of two clients, the search palette and archiving", async (ctx) => {
  const app = await PageApp.start(ctx, "records");
  const d = app.driver;
  await setUpOnPage(app);
  await windowSize(d, WIDE);

  // The first client, then the same name with another alef spelling.
  await newClient(d, FIRST, PHONE);
  await waitPath(d, /^\/clients\/[^/]+$/);
  const first_id = (await path(d)).split("/")[2];
  await waitHeading(d, FIRST);
  await keepScreenshot(d, "client-file-ar");
  await newClient(d, SAME_OTHER_ALEF);
  await waitFor("the duplicate warning", async () => (await said(d)).some((text) => text.startsWith(AR.clients.duplicateWarning)));
  await keepScreenshot(d, "client-duplicate-warning-ar");
  await click(d, AR.clients.confirmCreate);
  await waitPath(d, /^\/clients\/[^/]+$/);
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
  await waitPath(d, /^\/cases\/[^/]+$/);
  const case_id = (await path(d)).split("/")[2];
  const stored = await invoke(d, "case_get", { id: case_id });
  assert(stored.ok, `case_get: ${JSON.stringify(stored)}`);
  equal([stored.value.internalNumber, stored.value.officialYear, stored.value.clients.length], ["1", 2026, 2], "the saved case");

  await go(d, "/cases");
  await waitFor("the case listed", async () => (await d.executeScript("return document.querySelectorAll('main tbody tr.clickable-row').length")) === 1);
  await keepScreenshot(d, "case-list-ar");

  // Ctrl+K, a query without hamza and diacritics: the clients and the case.
  await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  const search = await waitFor("the search field", () => d.executeScript("return document.querySelector('.global-search-palette input')"));
  await search.sendKeys("احمد");
  await waitFor("the hits", async () => (await options(d)).length === 3);
  const hits = await options(d);
  equal(hits[0], `${AR.search.groups.case}1 — 4521`, "the case comes first");
  assert(hits.slice(1).every((hit) => hit.startsWith(AR.search.groups.client)), `the clients next: ${hits}`);
  await keepScreenshot(d, "search-palette-ar");
  await search.sendKeys(Key.ARROW_DOWN, Key.ENTER);
  await waitPath(d, /^\/clients\//);

  // Archived cases leave the list and come back with the switch; restoring returns them.
  const archived = await invoke(d, "case_archive", { id: case_id });
  assert(archived.ok, `case_archive: ${JSON.stringify(archived)}`);
  await go(d, "/cases");
  await waitFor("no active case listed", async () => (await d.executeScript("return document.querySelectorAll('main tbody tr').length")) === 0);
  await (await settled(d, await field(d, AR.cases.showArchived))).click();
  await waitFor("the archived case with its badge", async () =>
    (await d.executeScript("return Array.from(document.querySelectorAll('main tbody tr')).map((r) => r.textContent).join()")).includes(AR.cases.archivedBadge),
  );
  const restored = await invoke(d, "case_restore", { id: case_id });
  assert(restored.ok, `case_restore: ${JSON.stringify(restored)}`);
  await go(d, "/clients");
  await go(d, "/cases");
  await waitFor("the case active again", async () =>
    (await d.executeScript("return Array.from(document.querySelectorAll('main tbody tr')).map((r) => r.textContent).join()")).includes(AR.cases.status.ACTIVE),
  );
}, { limitMs: 180000 });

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

pageTest("axe-core finds nothing on the records screens, in Arabic and English at 1280×800 and 760×560", async (ctx) => {
  const app = await PageApp.start(ctx, "records-axe");
  const d = app.driver;
  await setUpOnPage(app);
  await windowSize(d, WIDE);
  const client = await invoke(d, "client_create", { input: { internalNumber: "1", fullName: FIRST, primaryPhone: PHONE, confirmDuplicate: false } });
  assert(client.ok, `client_create: ${JSON.stringify(client)}`);
  const made = await invoke(d, "case_create", { input: { internalNumber: "1", officialNumber: "12", officialYear: 2026, status: "ACTIVE", clients: [{ clientId: client.value.id }] } });
  assert(made.ok, `case_create: ${JSON.stringify(made)}`);

  const screens = [
    ["/clients", AR.clients.title, "the client list", null],
    ["/clients/new", AR.clients.newTitle, "the new client", "client-new-ar"],
    [`/clients/${client.value.id}`, FIRST, "the client file", null],
    ["/cases", AR.cases.title, "the case list", null],
    ["/cases/new", AR.cases.newTitle, "the new case", null],
    ["/powers-of-attorney", AR.poa.title, "the power-of-attorney list", "power-of-attorney-list-ar"],
    ["/powers-of-attorney/new", AR.poa.add, "the new power of attorney", "power-of-attorney-new-ar"],
  ];
  for (const [to, heading, what, picture] of screens) {
    await windowSize(d, WIDE);
    await go(d, to);
    await waitHeading(d, heading);
    await inPage(d, "await new Promise((r) => setTimeout(r, 400)); return true;");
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
