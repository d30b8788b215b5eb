// The case page, Today, the agenda and the tasks screen in the real window:
// a hearing added to a case, its decision with a follow-up seen as a chain on
// the case page and in the agenda, a task of the case completed from Today
// and reopened from the tasks screen, and the case archived with its tasks
// locked; axe-core on each of these screens; the agenda's grid and the
// hearing and task forms with the keyboard alone.
import {
  AR,
  assert,
  auditBothLanguages,
  equal,
  field,
  focused,
  invoke,
  keepScreenshot,
  Key,
  keys,
  PageApp,
  pageTest,
  setUpOnPage,
  settled,
  SMALLEST,
  tabTo,
  waitFocus,
  waitFor,
  WIDE,
  windowSize,
} from "./helpers.js";

const pad = (n) => String(n).padStart(2, "0");
const iso = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
const shown = (isoDate) => isoDate.split("-").reverse().join("/");

async function call(d, cmd, args) {
  const r = await invoke(d, cmd, args);
  assert(r.ok, `${cmd}: ${JSON.stringify(r)}`);
  return r.value;
}

// Moves the page's router, as a link would.
async function go(d, path) {
  await d.executeScript("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));", path);
}

// A button or link by its accessible name, inside `scope` (a selector) when given.
function named(d, name, scope = "body") {
  return waitFor(`"${name}" in ${scope}`, () =>
    d.executeScript(
      `const root = document.querySelector(arguments[1]);
       if (!root) return null;
       return Array.from(root.querySelectorAll("button, a, [role=tab], input[type=checkbox]"))
         .find((el) => el.getClientRects().length > 0 && (el.getAttribute("aria-label") || el.textContent).replace(/\\s+/g, " ").trim() === arguments[0]) || null;`,
      name,
      scope,
    ),
  );
}

// Scrolled to first, as a user would: the dialogs scroll inside the 760 × 560 window.
async function clickNamed(d, name, scope) {
  const el = await named(d, name, scope);
  await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", el);
  await (await settled(d, el)).click();
}

async function type(d, label, text) {
  const el = await settled(d, await field(d, label));
  await el.sendKeys(text);
}

const pageText = (d) => d.executeScript("return document.body.innerText");
const waitText = (d, text, what = text) => waitFor(`the page to show ${what}`, async () => (await pageText(d)).includes(text));
// A client and its case at a court, made through the commands.
async function clientWithCase(d) {
  const client = await call(d, "client_create", { input: { internalNumber: "C-1", fullName: "منى عادل" } });
  const record = await call(d, "case_create", { input: { internalNumber: "7/2027", status: "ACTIVE", courtName: "محكمة الجيزة", clients: [{ clientId: client.id }] } });
  return { client, record };
}

const dialogGone = (d) => waitFor("the dialog to close", async () => !(await d.executeScript("return !!document.querySelector('[role=dialog]')")));

pageTest("a case's hearing, its decision and follow-up, and a task from Today to the tasks screen", async (ctx) => {
  const app = await PageApp.start(ctx, "schedule");
  const d = app.driver;
  await setUpOnPage(app);
  const { record } = await clientWithCase(d);
  const today = iso(new Date());
  const next = new Date();
  next.setDate(next.getDate() + 7);
  const following = iso(next);

  // A hearing today, from the case page; the court comes from the case.
  await go(d, `/cases/${record.id}`);
  await clickNamed(d, AR.agenda.add);
  await waitFor("the court filled from the case", async () => (await (await field(d, AR.agenda.fields.location)).getAttribute("value")) === "محكمة الجيزة");
  await type(d, AR.agenda.fields.type, "مرافعة");
  await clickNamed(d, AR.agenda.save, "[role=dialog]");
  await dialogGone(d);

  // Its decision, adjourned a week.
  await clickNamed(d, AR.agenda.recordDecision);
  await type(d, AR.agenda.fields.decisionText, "تأجيل للإعلان");
  await type(d, AR.agenda.fields.nextHearing, shown(following));
  await clickNamed(d, AR.agenda.recordDecision, "[role=dialog]");
  await dialogGone(d);
  await clickNamed(d, AR.cases.detail.tabs.hearings, "[role=tablist]");
  await waitText(d, "تأجيل للإعلان", "the decision");
  await waitFor("two hearings in the chain", async () => (await d.executeScript("return document.querySelectorAll('[data-hearing]').length")) === 2);
  const hearings = await call(d, "hearing_list", { input: { caseId: record.id } });
  const [decided, follow_up] = [hearings.find((h) => h.status === "COMPLETED"), hearings.find((h) => h.status === "SCHEDULED")];
  assert(decided && follow_up && follow_up.previousHearingId === decided.id && follow_up.hearingDate === following, `the chain: ${JSON.stringify(hearings)}`);
  await keepScreenshot(d, "case-page-ar");

  // The agenda shows the follow-up on its day.
  await go(d, `/calendar?hearing=${follow_up.id}`);
  await waitFor("the edit dialog of the follow-up", () => d.executeScript("return !!document.querySelector('[role=dialog]')"));
  await clickNamed(d, AR.common.cancel, "[role=dialog]");
  await dialogGone(d);
  await waitText(d, "مرافعة", "the follow-up's type");
  await waitFor("the follow-up awaiting its decision on its day", () =>
    d.executeScript("return !!document.querySelector(`[data-hearing='${arguments[0]}']`)", follow_up.id),
  );
  await keepScreenshot(d, "agenda-ar");
  // The decided hearing on today, with its decision, the follow-up's day one click away.
  await go(d, "/");
  await go(d, `/calendar?date=${today}`);
  await waitFor("the decided hearing in today's panel", () =>
    d.executeScript("const h = document.querySelector(`[data-hearing='${arguments[0]}']`); return !!h && h.textContent.includes(arguments[1]);", decided.id, "تأجيل للإعلان"),
  );

  // A task of the case, completed from Today and reopened from the tasks screen.
  await go(d, `/cases/${record.id}`);
  await clickNamed(d, AR.cases.detail.tabs.tasks, "[role=tablist]");
  await clickNamed(d, AR.tasks.add);
  await type(d, AR.tasks.task, "تجهيز حافظة المستندات");
  await clickNamed(d, AR.tasks.save, "[role=dialog]");
  await dialogGone(d);
  await go(d, "/");
  const complete = AR.tasks.completeAria.replace("{{title}}", "تجهيز حافظة المستندات");
  await keepScreenshot(d, "today-ar");
  await clickNamed(d, complete);
  await waitFor("the task completed", async () => (await call(d, "task_list", { input: { view: "COMPLETED", referenceDate: today } })).length === 1);
  await go(d, "/tasks?view=COMPLETED");
  await clickNamed(d, AR.tasks.reopenAria.replace("{{title}}", "تجهيز حافظة المستندات"));
  await waitFor("the task open again", async () => (await call(d, "task_list", { input: { view: "TODAY", referenceDate: today } })).length === 1);

  // Archived, the case's task cannot be ticked, on its page or on the tasks screen.
  await go(d, `/cases/${record.id}`);
  await clickNamed(d, AR.records.archive);
  await clickNamed(d, AR.cases.detail.archiveTitle, "[role=alertdialog]");
  await named(d, AR.records.restore);
  await clickNamed(d, AR.cases.detail.tabs.tasks, "[role=tablist]");
  const box = await named(d, complete);
  await waitFor("the archived case's task locked", async () => !(await box.isEnabled()));
  await go(d, "/tasks?view=ALL");
  const row = await named(d, complete);
  await waitFor("the archived case's task locked on the tasks screen", async () => !(await row.isEnabled()));
});

const addDays = (isoDate, n) => {
  const [y, m, day] = isoDate.split("-").map(Number);
  return iso(new Date(y, m - 1, day + n));
};

// A small office of one case with a decided hearing and its follow-up, and
// tasks of every state, made through the commands.
async function office(d) {
  const { client, record } = await clientWithCase(d);
  const today = iso(new Date());
  const hearing = await call(d, "hearing_create", { input: { caseId: record.id, hearingDate: today, hearingTime: "09:30", hearingType: "مرافعة" } });
  await call(d, "hearing_record_decision", { input: { id: hearing.id, decisionText: "تأجيل للإعلان", nextHearing: { caseId: record.id, hearingDate: addDays(today, 3) } } });
  await call(d, "hearing_create", { input: { caseId: record.id, hearingDate: addDays(today, 10), hearingType: "حكم" } });
  await call(d, "task_create", { input: { caseId: record.id, title: "تجهيز حافظة المستندات", dueDate: today } });
  await call(d, "task_create", { input: { caseId: record.id, title: "استخراج صورة الحكم", dueDate: addDays(today, -2) } });
  await call(d, "task_create", { input: { clientId: client.id, title: "الاتصال بالموكلة", dueDate: addDays(today, 2) } });
  const done = await call(d, "task_create", { input: { caseId: record.id, title: "سداد الرسوم", dueDate: addDays(today, -1) } });
  await call(d, "task_complete", { id: done.id });
  return { client, record, today };
}

const heading = (d, text) =>
  waitFor(`the heading "${text}"`, () => d.executeScript("return Array.from(document.querySelectorAll('main h1')).some((h) => h.textContent.trim() === arguments[0])", text));

pageTest("axe-core finds nothing on the case page, Today, the agenda and the tasks screen, in Arabic and English at 1280×800 and 760×560", async (ctx) => {
  const app = await PageApp.start(ctx, "schedule-axe");
  const d = app.driver;
  await setUpOnPage(app);
  const { record } = await office(d);
  // Each screen with a text it shows once its records are in.
  const screens = [
    [`/cases/${record.id}`, null, "تأجيل للإعلان", "the case page's summary"],
    [`/cases/${record.id}`, AR.cases.detail.tabs.hearings, "تأجيل للإعلان", "the case page's hearings"],
    [`/cases/${record.id}`, AR.cases.detail.tabs.tasks, "استخراج صورة الحكم", "the case page's tasks"],
    ["/", null, "استخراج صورة الحكم", "Today"],
    ["/calendar", AR.agenda.views.month, "مرافعة", "the agenda's month"],
    ["/calendar", AR.agenda.views.week, "تجهيز حافظة المستندات", "the agenda's week"],
    ["/tasks?view=ALL", null, "الاتصال بالموكلة", "the tasks screen"],
  ];
  for (const [path, tab, shows, what] of screens) {
    await windowSize(d, WIDE);
    await go(d, "/settings");
    await go(d, path);
    if (tab) await clickNamed(d, tab, "main [role=tablist]");
    await waitText(d, shows, `${what} with its records`);
    await auditBothLanguages(d, what);
  }
}, { limitMs: 480000 });

pageTest("keyboard alone: the agenda's grid by its arrows, a hearing added on the chosen day, a task added and a draft left with Escape", async (ctx) => {
  const app = await PageApp.start(ctx, "schedule-keys");
  const d = app.driver;
  await setUpOnPage(app);
  const { record } = await clientWithCase(d);
  const today = iso(new Date());
  const focusedDay = () => d.executeScript("return document.activeElement && document.activeElement.dataset.day || null");
  const selectedDay = () => d.executeScript("const c = document.querySelector('[role=gridcell][aria-selected=true] [data-day]'); return c && c.dataset.day");

  await go(d, "/calendar");
  await waitFor("the month grid", () => d.executeScript("return !!document.querySelector('[role=grid] [data-day]')"));
  await d.executeScript("document.activeElement.blur()");
  // One stop for the whole grid: the selected day, today. Counted in presses,
  // not in time: on a busy machine a round of the whole page may take longer
  // than a wait's ten seconds, and a failure names where each press went.
  const path = [];
  while ((await focusedDay()) !== today) {
    assert(path.length < 80, `Tab did not reach today's cell of the grid; the focus went: ${path.join(" → ")}`);
    await keys(d, Key.TAB);
    path.push(await focused(d));
  }
  // In Arabic the next day is to the left; a week is a row down; leaving the
  // month brings its neighbour and the focus follows.
  const moves = [
    [Key.ARROW_LEFT, 1],
    [Key.ARROW_DOWN, 7],
    [Key.ARROW_DOWN, 7],
    [Key.ARROW_DOWN, 7],
    [Key.ARROW_DOWN, 7],
    [Key.ARROW_DOWN, 7],
    [Key.ARROW_RIGHT, -1],
    [Key.ARROW_UP, -7],
  ];
  let day = today;
  for (const [key, step] of moves) {
    await keys(d, key);
    day = addDays(day, step);
    await waitFor(`the focus and the choice on ${day}`, async () => (await focusedDay()) === day && (await selectedDay()) === day);
  }
  equal(await d.executeScript("return document.querySelectorAll('[role=grid] [data-day][tabindex=\"0\"]').length"), 1, "one Tab stop in the grid");

  // Enter opens the day in the panel; from there Tab reaches its add button.
  await keys(d, Key.ENTER);
  await tabTo(d, `button: ${AR.agenda.addOnDay}`);
  await keys(d, Key.ENTER);
  await waitFor("the hearing dialog", () => d.executeScript("return !!document.querySelector('[role=dialog]')"));
  if ((await focused(d)) !== `field: ${AR.agenda.fields.case}`) await tabTo(d, `field: ${AR.agenda.fields.case}`, { max: 5 });
  await keys(d, "7/2027");
  await waitFor("the case among the options", () => d.executeScript("return document.querySelectorAll('[role=option]').length > 0"));
  await keys(d, Key.ARROW_DOWN, Key.ENTER);
  await waitFor("the court filled from the case", async () => (await (await field(d, AR.agenda.fields.location)).getAttribute("value")) === "محكمة الجيزة");
  await tabTo(d, `field: ${AR.agenda.fields.type}`);
  await keys(d, "مرافعة");
  await tabTo(d, `button: ${AR.agenda.save}`);
  await keys(d, Key.ENTER);
  await dialogGone(d);
  const added = await call(d, "hearing_list", { input: { caseId: record.id } });
  equal(added.map((h) => [h.hearingDate, h.hearingType, h.location]), [[day, "مرافعة", "محكمة الجيزة"]], "the hearing added on the chosen day");

  // The tasks screen: Escape leaves an untouched form at once and gives the
  // focus back; with a typed title it asks first, and Escape keeps editing.
  await go(d, "/tasks");
  await heading(d, AR.tasks.title);
  await d.executeScript("document.activeElement.blur()");
  await tabTo(d, `button: ${AR.tasks.add}`, { max: 60 });
  await keys(d, Key.ENTER);
  await waitFocus(d, `field: ${AR.tasks.task}`);
  await keys(d, Key.ESCAPE);
  await dialogGone(d);
  await waitFocus(d, `button: ${AR.tasks.add}`);
  await keys(d, Key.ENTER);
  await waitFocus(d, `field: ${AR.tasks.task}`);
  await keys(d, "مراجعة صحيفة الدعوى", Key.ESCAPE);
  await waitFocus(d, `button: ${AR.forms.keepEditing}`);
  await keys(d, Key.ESCAPE);
  await waitFocus(d, `field: ${AR.tasks.task}`);
  await tabTo(d, `button: ${AR.tasks.save}`);
  await keys(d, Key.ENTER);
  await dialogGone(d);
  const tasks = await call(d, "task_list", { input: { view: "ALL", referenceDate: today } });
  equal(tasks.map((t) => [t.title, t.dueDate]), [["مراجعة صحيفة الدعوى", today]], "the task added with the keyboard");
  assert((await focused(d)) !== "body", "the focus kept after the dialog closed");
});

pageTest("keyboard alone at 760×560: the hearing dialog opens on its case with its save in view, the focus lands on the new hearing; Escape in the palette gives the focus back; a focused heading draws no ring", async (ctx) => {
  const app = await PageApp.start(ctx, "schedule-focus");
  const d = app.driver;
  await setUpOnPage(app);
  await clientWithCase(d);
  await windowSize(d, SMALLEST);

  // After a route change the screen's heading takes the focus, and draws no
  // ring across the line above it, even after a key was pressed.
  // The first visit of each screen loads its code while the last one stays
  // in the page, hidden: the new screen's heading still takes the focus.
  await go(d, "/calendar");
  await waitFocus(d, `h1: ${AR.agenda.title}`);
  await keys(d, Key.SHIFT);
  await go(d, "/tasks");
  await waitFocus(d, `h1: ${AR.tasks.title}`);
  equal(await d.executeScript("return getComputedStyle(document.activeElement).outlineStyle"), "none", "no ring round the screen's heading");

  // Ctrl+K from a control, Escape: back on that control.
  const add = await named(d, AR.tasks.add);
  await d.executeScript("arguments[0].focus()", add);
  await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  await waitFor("the palette's field focused", () => d.executeScript("return !!document.activeElement && !!document.activeElement.closest('.global-search-palette')"));
  await keys(d, Key.ESCAPE);
  await dialogGone(d);
  await waitFocus(d, `button: ${AR.tasks.add}`);

  // The empty day's own button opens the dialog; its first field has the focus.
  await go(d, "/calendar");
  await heading(d, AR.agenda.title);
  const addOnDay = await named(d, AR.agenda.addOnDay);
  await d.executeScript("arguments[0].scrollIntoView({ block: 'center' }); arguments[0].focus()", addOnDay);
  await keys(d, Key.ENTER);
  await waitFocus(d, `field: ${AR.agenda.fields.case}`);
  // The save button is in view and not covered, before anything is scrolled.
  const saveInView = () =>
    d.executeScript(
      `const dialog = document.querySelector('[role=dialog]');
       const save = Array.from(dialog.querySelectorAll('button[type=submit]')).find((b) => b.textContent.trim() === arguments[0]);
       const r = save.getBoundingClientRect();
       const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
       return r.top >= 0 && r.bottom <= innerHeight && !!hit && save.contains(hit);`,
      AR.agenda.save,
    );
  assert(await saveInView(), "the save button in view at 760×560");
  await keys(d, "7/2027");
  await waitFor("the case among the options", () => d.executeScript("return document.querySelectorAll('[role=option]').length > 0"));
  await keys(d, Key.ARROW_DOWN, Key.ENTER);
  await waitFor("the court filled from the case", async () => (await (await field(d, AR.agenda.fields.location)).getAttribute("value")) === "محكمة الجيزة");
  await tabTo(d, `field: ${AR.common.notes}`);
  assert(await saveInView(), "the save button still in view with the last field focused");
  await tabTo(d, `button: ${AR.agenda.save}`);
  await keys(d, Key.ENTER);
  await dialogGone(d);
  // The day's empty-state button went with the save: the focus is on the new hearing.
  await waitFor("the focus on the new hearing", () => d.executeScript("const a = document.activeElement; return !!a && !!a.closest('[data-hearing]')"));
  await keepScreenshot(d, "agenda-focus-after-save-ar");
});

// A workspace set up on the page with `count` tasks, the i-th (from 1) titled
// `title(i)` and due `due(i)`, made while the settings are shown, so that no
// list of tasks is open meanwhile.
async function withTasks(ctx, name, count, title, due) {
  const app = await PageApp.start(ctx, name);
  await setUpOnPage(app);
  await go(app.driver, "/settings");
  await heading(app.driver, AR.settings.title);
  for (let i = 1; i <= count; i++) await call(app.driver, "task_create", { input: { title: title(i), dueDate: due(i) } });
  return app;
}

pageTest("Today's overdue tasks: a long list drawn a boxful at a time, every task reached with Tab alone, in order", async (ctx) => {
  const today = iso(new Date());
  const count = 40;
  const app = await withTasks(ctx, "schedule-overdue", count, (i) => `مهمة متأخرة ${i}`, (i) => addDays(today, -(count - i + 1)));
  const d = app.driver;
  await go(d, "/");
  const box = (i) => AR.tasks.completeAria.replace("{{title}}", `مهمة متأخرة ${i}`);
  // Today's answer from before the tasks were made shows first; the refetch follows.
  await waitFor("every overdue task counted", () =>
    d.executeScript("return Array.from(document.querySelectorAll('main li[aria-setsize]')).some((li) => li.getAttribute('aria-setsize') === String(arguments[0]))", count),
  );
  const first = await named(d, box(1));
  const drawn = () => d.executeScript("return Array.from(document.querySelectorAll('main li[aria-setsize]')).map((li) => Number(li.getAttribute('aria-posinset')))");
  const before = await drawn();
  assert(before.length < count, `only the rows in view and a few more drawn, not all ${count}: ${before.length}`);
  equal(before, before.map((_, i) => i + 1), "the first rows, in the summary's order");

  // From the first checkbox, Tab goes through each task's checkbox and link in
  // turn; the box scrolls along and draws the rows ahead.
  await d.executeScript("arguments[0].focus()", first);
  const path = [];
  for (let i = 1; i <= count; i++) {
    if (i > 1) await keys(d, Key.TAB);
    path.push(await focused(d));
    await keys(d, Key.TAB);
    path.push(await focused(d));
  }
  equal(path.slice(-2), [`input: ${box(count)}`, `a: مهمة متأخرة ${count}`], `the last task reached: ${path.join(" → ")}`);
  equal(path.filter((p) => p.startsWith("a: ")), Array.from({ length: count }, (_, i) => `a: مهمة متأخرة ${i + 1}`), "every task's link in order");
  const scrolled = await d.executeScript("return document.querySelector('main li[aria-setsize]').parentElement.parentElement.scrollTop");
  assert(scrolled > 0, "the box scrolled to the focused row");
  const after = await drawn();
  assert(after.includes(count) && !after.includes(1), `the rows drawn follow the box: ${after.join(",")}`);
});

pageTest("the tasks screen and the agenda's list view: long lists drawn a screenful at a time, every task and day reached with Tab alone, in order", async (ctx) => {
  const today = iso(new Date());
  const count = 40;
  // One task a day from tomorrow, so the agenda's list view has a day for each.
  const app = await withTasks(ctx, "schedule-long-lists", count, (i) => `مهمة قادمة ${i}`, (i) => addDays(today, i));
  const d = app.driver;
  const title = (i) => `مهمة قادمة ${i}`;
  const rows = "main ul > li[aria-setsize]";
  const drawn = () => d.executeScript("return Array.from(document.querySelectorAll(arguments[0])).map((li) => Number(li.getAttribute('aria-posinset')))", rows);
  const scrolled = () => d.executeScript("return window.scrollY");

  await go(d, "/tasks?view=ALL");
  await waitFor("every task counted", () => d.executeScript("const li = document.querySelector(arguments[0]); return !!li && li.getAttribute('aria-setsize') === String(arguments[1])", rows, count));
  const first = await named(d, AR.tasks.completeAria.replace("{{title}}", title(1)));
  const before = await drawn();
  assert(before.length < count, `only the tasks in view and a few more drawn, not all ${count}: ${before.length}`);
  equal(before, before.map((_, i) => i + 1), "the first tasks, in the list's order");
  // Each task's checkbox, title and delete button in turn; the page scrolls
  // along and draws the tasks ahead.
  await d.executeScript("arguments[0].focus()", first);
  const path = [await focused(d)];
  for (let i = 1; i < 3 * count; i++) {
    await keys(d, Key.TAB);
    path.push(await focused(d));
  }
  const expected = Array.from({ length: count }, (_, i) => [
    `input: ${AR.tasks.completeAria.replace("{{title}}", title(i + 1))}`,
    `button: ${title(i + 1)}`,
    `button: ${AR.tasks.deleteAria.replace("{{title}}", title(i + 1))}`,
  ]).flat();
  equal(path, expected, `every task's controls in order: ${path.join(" → ")}`);
  assert((await scrolled()) > 0, "the page scrolled to the focused task");
  const after = await drawn();
  assert(after.includes(count) && !after.includes(1), `the tasks drawn follow the page: ${after.join(",")}`);
  await auditBothLanguages(d, "the tasks screen scrolled down a long list");

  // The agenda's list view: a day a button, in date order.
  await go(d, "/settings");
  await heading(d, AR.settings.title);
  await go(d, "/calendar");
  await clickNamed(d, AR.agenda.views.list, "main [role=tablist]");
  await waitFor("every day counted", () => d.executeScript("const li = document.querySelector(arguments[0]); return !!li && li.getAttribute('aria-setsize') === String(arguments[1])", rows, count));
  const days = await drawn();
  assert(days.length < count, `only the days in view and a few more drawn, not all ${count}: ${days.length}`);
  const dayOf = (el) => d.executeScript("return arguments[0].dataset.day", el);
  const firstDay = await d.executeScript("return document.querySelector(arguments[0] + ' [data-day]')", rows);
  await d.executeScript("arguments[0].focus()", firstDay);
  const reached = [await dayOf(firstDay)];
  for (let i = 1; i < count; i++) {
    await keys(d, Key.TAB);
    reached.push(await d.executeScript("return document.activeElement.dataset.day || document.activeElement.tagName"));
  }
  equal(reached, Array.from({ length: count }, (_, i) => addDays(today, i + 1)), "every day in date order");
  const lastDays = await drawn();
  assert(lastDays.includes(count) && !lastDays.includes(1), `the days drawn follow the page: ${lastDays.join(",")}`);
  await auditBothLanguages(d, "the agenda's list view scrolled down");
}, { limitMs: 300000 });
