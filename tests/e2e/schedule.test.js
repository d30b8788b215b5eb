// The case page, Today, the agenda and the tasks screen in the real window:
// a hearing added to a case, its decision with a follow-up seen as a chain on
// the case page and in the agenda, a task of the case completed from Today
// and reopened from the tasks screen, and the case archived with its tasks
// locked.
import { AR, assert, field, invoke, keepScreenshot, PageApp, pageTest, setUpOnPage, settled, waitFor } from "./helpers.js";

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
const dialogGone = (d) => waitFor("the dialog to close", async () => !(await d.executeScript("return !!document.querySelector('[role=dialog]')")));

pageTest("a case's hearing, its decision and follow-up, and a task from Today to the tasks screen", async (ctx) => {
  const app = await PageApp.start(ctx, "schedule");
  const d = app.driver;
  await setUpOnPage(app);
  const client = await call(d, "client_create", { input: { internalNumber: "C-1", fullName: "منى عادل" } });
  const record = await call(d, "case_create", { input: { internalNumber: "7/2027", status: "ACTIVE", courtName: "محكمة الجيزة", clients: [{ clientId: client.id }] } });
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
  await keepScreenshot(d, "agenda-ar");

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
