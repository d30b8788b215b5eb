// The finances screen in the real window: a case with its fee agreement, a
// payment and an expense entered through the forms, the case's account and the
// register totals; the same figures on the case page and the client page, each
// checked by axe-core in both languages and sizes; then the case archived and
// its money read-only on its page and on the finances screen.
import {
  AR,
  assert,
  auditBothLanguages,
  click,
  control,
  equal,
  field,
  fill,
  inPage,
  invoke,
  keepScreenshot,
  PageApp,
  pageTest,
  settled,
  setUpOnPage,
  WIDE,
  waitFor,
  windowSize,
} from "./helpers.js";

async function ok(d, cmd, args) {
  const r = await invoke(d, cmd, args);
  assert(r.ok, `${cmd}: ${JSON.stringify(r)}`);
  return r.value;
}

// The visible text of the page, spaces collapsed.
const pageText = (d) => inPage(d, "return document.querySelector('main').innerText.replace(/\\s+/g, ' ');").then((r) => r.value ?? "");

async function waitText(d, text, what) {
  await waitFor(what ?? `the text "${text}"`, async () => (await pageText(d)).includes(text));
}

// Types into a record picker and takes the option that reads `label`.
async function pick(d, label, typed, option) {
  await fill(d, label, typed);
  const el = await waitFor(`the option "${option}"`, () =>
    d.executeScript(
      `return Array.from(document.querySelectorAll("[role=option]")).find((o) => o.textContent.includes(arguments[0])) || null;`,
      option,
    ),
  );
  await (await settled(d, el)).click();
}

// Moves the page's router, as a link would.
async function go(d, path) {
  await d.executeScript("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));", path);
}

// The account tab of a record's page, opened as a user would.
async function openAccount(d, path, tab) {
  await go(d, path);
  await click(d, tab);
}

// Each figure of an account as its page shows it: its label and its amount
// (the figure without the currency and the direction marks around it).
const figures = (d) =>
  d.executeScript(`return Array.from(document.querySelectorAll("main section[aria-label] dl dt"))
    .map((dt) => [dt.textContent.trim(), dt.nextElementSibling.textContent.match(/[0-9][0-9,]*\\.[0-9]+/)[0]]);`);

const waitFigures = (d, want, what) =>
  waitFor(what, async () => JSON.stringify(await figures(d)) === JSON.stringify(want)).catch(async (e) => {
    throw new Error(`${e.message}; shown: ${JSON.stringify(await figures(d))}`);
  });

pageTest("money of a case: its fee, a payment and an expense through the forms, the summaries on every screen, then the archive freezes it", async (ctx) => {
  const app = await PageApp.start(ctx, "finances");
  const d = app.driver;
  await setUpOnPage(app);

  const client = await ok(d, "client_create", { input: { internalNumber: "C-1", fullName: "منى عادل" } });
  const kase = await ok(d, "case_create", {
    input: { internalNumber: "K-7", status: "ACTIVE", clients: [{ clientId: client.id }] },
  });
  await ok(d, "fee_agreement_save", { input: { caseId: kase.id, amountMinor: 1_500_000 } });

  await click(d, AR.nav.finances);
  await waitFor("the finances screen", () => d.executeScript("return location.pathname === '/finances'"));
  await pick(d, AR.finances.case, "K-7", "K-7");
  await waitText(d, "15,000.00", "the agreed fee in the case account");

  // A payment: the case's single client is the payer without a choice.
  await click(d, AR.finances.add.payment);
  await fill(d, AR.finances.amount, "٥٬٠٠٠");
  await click(d, AR.finances.savePayment);
  await waitText(d, AR.finances.totalLine.replace("{{count}}", "1").split("·")[0].trim(), "one payment in the register");
  await waitText(d, "10,000.00", "the outstanding fee after the payment");

  await click(d, AR.finances.expenses);
  await click(d, AR.finances.add.expense);
  await fill(d, AR.finances.amount, "200");
  await click(d, AR.finances.saveExpense);
  await waitText(d, "200.00", "the expense in the register");
  await keepScreenshot(d, "finances-ar");

  equal(await ok(d, "finance_case_summary", { id: kase.id }), {
    caseId: kase.id,
    agreedFeeMinor: 1_500_000,
    receivedMinor: 500_000,
    outstandingMinor: 1_000_000,
    expensesMinor: 20_000,
    netCashMinor: 480_000,
  });
  equal(await ok(d, "finance_client_summary", { id: client.id }), {
    clientId: client.id,
    receivedMinor: 500_000,
    expensesMinor: 20_000,
    netCashMinor: 480_000,
  });

  await auditBothLanguages(d, "the finances screen with a case's account");
  await windowSize(d, WIDE);

  // The same figures on the case page and the client page.
  const caseFigures = [
    [AR.cases.detail.agreed, "15,000.00"],
    [AR.cases.detail.received, "5,000.00"],
    [AR.cases.detail.outstanding, "10,000.00"],
    [AR.cases.detail.expenses, "200.00"],
  ];
  await openAccount(d, `/cases/${kase.id}`, AR.cases.detail.tabs.account);
  await waitFigures(d, caseFigures, "the case's account on its page");
  await keepScreenshot(d, "case-account-ar");
  await auditBothLanguages(d, "the case's account tab");
  await windowSize(d, WIDE);
  await openAccount(d, `/clients/${client.id}`, AR.clients.detail.tabs.account);
  await waitFigures(
    d,
    [
      [AR.clients.detail.received, "5,000.00"],
      [AR.clients.detail.expenses, "200.00"],
      [AR.clients.detail.net, "4,800.00"],
    ],
    "the client's account on its page",
  );

  // Archived, the case's money is read-only: on its page the fee cannot be
  // changed nor an entry added, on the finances screen its entries cannot be
  // edited, and the back end refuses a new one.
  await ok(d, "case_archive", { id: kase.id });
  await go(d, `/cases/${kase.id}`);
  await control(d, AR.records.restore);
  await click(d, AR.cases.detail.tabs.account);
  await waitFigures(d, caseFigures, "the archived case's account on its page");
  const fee = await field(d, AR.cases.detail.feeLabel);
  await waitFor("the archived case's fee read-only", async () => !(await fee.isEnabled()));
  const controls = await d.executeScript(`return Array.from(document.querySelectorAll("main section[aria-label] button"))
    .filter((b) => b.getClientRects().length > 0 && !b.disabled).map((b) => b.getAttribute("aria-label") || b.textContent.trim());`);
  equal(
    controls.filter((name) => [AR.cases.detail.addPayment, AR.cases.detail.addExpense, AR.cases.detail.feeSave].includes(name)),
    [],
    "the archived case's account offers no change",
  );
  await click(d, AR.nav.finances);
  await waitFor("the finances screen", () => d.executeScript("return location.pathname === '/finances'"));
  const edit = await control(d, AR.records.edit);
  await waitFor("the archived case's entry to be read-only", async () => !(await edit.isEnabled()));
  const refused = await invoke(d, "payment_save", {
    input: { caseId: kase.id, payerClientId: client.id, amountMinor: 100, paymentDate: "2026-03-10" },
  });
  equal(refused.ok ? "ok" : refused.error.code, "CASE_ARCHIVED");
}, { limitMs: 240000 });
