// Permanent deletion in the real window: a client with its cases, payments and
// documents removed from its file after a safety backup and the preview, and
// the whole workspace deleted from the privacy tab of the settings, after a
// safety backup saved outside it, back to the set-up screen.
import { existsSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  answerOpenDialog,
  answerSaveDialog,
  AR,
  assert,
  click,
  closeOpenDialog,
  equal,
  field,
  invoke,
  keepScreenshot,
  openSettings,
  PageApp,
  pageTest,
  settled,
  setUpOnPage,
  userFolder,
  waitFor,
  waitSaid,
  waitScreen,
} from "./helpers.js";

const D = AR.deletion;
const dialogText = (d) => d.executeScript("const el = document.querySelector('[role=alertdialog]'); return el ? el.textContent : null;");
const ok = async (promise, what) => {
  const r = await promise;
  assert(r.ok, `${what}: ${JSON.stringify(r)}`);
  return r.value;
};

// A document attached through the command and the GTK open dialog, as the
// page's documents panel does it. On a loaded display the chooser can lose a
// key: then it is closed and the pick tried again.
async function attach(app, owner, path) {
  const d = app.driver;
  for (let attempt = 1; ; attempt++) {
    const picked = invoke(d, "attachment_select_source", {});
    let answer = null;
    try {
      await answerOpenDialog(app, path);
      answer = await Promise.race([picked, new Promise((resolve) => setTimeout(() => resolve(null), 15000))]);
    } catch (error) {
      if (error.retry === false) throw error;
      answer = String(error);
    }
    if (answer?.ok) return ok(invoke(d, "attachment_add", { input: { ...owner, sourceToken: answer.value.sourceToken, category: "CASE_FILE" } }), "document");
    assert(attempt < 3, `the open dialog did not choose ${path}: ${JSON.stringify(answer)}`);
    await closeOpenDialog(app);
    await picked;
  }
}

pageTest(
  "a client with its cases, payments and documents is deleted from its file after a safety backup and the preview",
  async (ctx) => {
    const app = await PageApp.start(ctx, "deletion-client");
    const d = app.driver;
    await setUpOnPage(app);
    const name = "موكل للحذف";
    const client = await ok(invoke(d, "client_create", { input: { internalNumber: "C-9", fullName: name, confirmDuplicate: true } }), "client");
    const kept = await ok(invoke(d, "client_create", { input: { internalNumber: "C-10", fullName: "موكل باقٍ", confirmDuplicate: true } }), "kept client");
    const cases = [];
    for (const n of ["K-1", "K-2"]) {
      const made = await ok(invoke(d, "case_create", { input: { internalNumber: n, status: "ACTIVE", clients: [{ clientId: client.id }] } }), n);
      cases.push(made.id);
      await ok(
        invoke(d, "payment_save", { input: { caseId: made.id, payerClientId: client.id, amountMinor: 150000, paymentDate: "2026-01-05", paymentMethod: "CASH" } }),
        "payment",
      );
    }
    // The typing tool knows Latin keys only: the files get Latin names.
    const files = userFolder("deletion-client");
    const sources = ["contract.txt", "memo-1.txt", "memo-2.txt", "kept.txt"].map((n) => {
      writeFileSync(join(files, n), `${n}\n`);
      return join(files, n);
    });
    await attach(app, { clientId: client.id }, sources[0]);
    await attach(app, { caseId: cases[0] }, sources[1]);
    await attach(app, { caseId: cases[1] }, sources[2]);
    await attach(app, { clientId: kept.id }, sources[3]);
    const store = join(app.home, "com.tavrilo.vandi", "TavriloVandi", "attachments");
    const keptFile = (await ok(invoke(d, "attachment_list", { input: { clientId: kept.id } }), "kept documents"))[0].relativePath;
    equal(readdirSync(store).length, 4, "four stored copies");
    for (const id of cases) await ok(invoke(d, "case_archive", { id }), "case archive");
    await ok(invoke(d, "client_archive", { id: client.id }), "client archive");

    // The safety backup first, from Settings › Backups.
    await openSettings(d, "backups");
    await click(d, AR.backups.createNow);
    await waitSaid(d, AR.backups.createSuccess, "status");
    const backupsFolder = join(app.home, "com.tavrilo.vandi", "TavriloVandi", "Backups");
    const backups = () => readdirSync(backupsFolder).filter((n) => n.endsWith(".qxvbackup"));
    equal(backups().length, 1, "the safety backup in Backups");

    // The archived client's file, opened from the list with the archived shown.
    await click(d, AR.nav.clients);
    await waitFor("the client list", () => d.executeScript("return location.pathname === '/clients'"));
    const listed = () => d.executeScript("return Array.from(document.querySelectorAll('main tbody tr')).map((r) => r.textContent).join('|')");
    await (await settled(d, await field(d, AR.clients.showArchived))).click();
    // The list draws its rows again as the archived ones arrive and are
    // measured: a link found while it did so is looked up again.
    await waitFor("the archived client listed", async () => (await listed()).includes(name));
    for (let attempt = 1; ; attempt++) {
      try {
        await click(d, name);
        break;
      } catch (error) {
        if (attempt === 3 || !String(error).includes("StaleElementReference")) throw error;
      }
    }
    await waitFor("the client's file", () => d.executeScript("return location.pathname === arguments[0]", `/clients/${client.id}`));
    await click(d, D.title.client);
    const summary = D.summary.client.replace("{{cases}}", "2").replace("{{documents}}", "3");
    await waitFor("the preview's figures", async () => ((await dialogText(d)) ?? "").includes(summary));
    equal(
      await d.executeScript("return document.querySelector('[role=alertdialog] input[type=checkbox]') === null"),
      true,
      "a client's deletion asks for no backup of its own",
    );
    await keepScreenshot(d, "deletion-client-ar");
    await click(d, D.confirmDelete);
    await waitFor("back on the client list", () => d.executeScript("return location.pathname === '/clients'"), 30000);
    await waitFor("the dialog closed", async () => (await dialogText(d)) === null);

    // Gone from the list (archived shown), with its cases, payments and files.
    await waitFor("the kept client listed", async () => (await listed()).includes("موكل باقٍ"));
    assert(!(await listed()).includes(name), "the deleted client is not listed");
    equal((await invoke(d, "client_get", { id: client.id })).error?.code, "CLIENT_NOT_FOUND", "the client is gone");
    for (const id of cases) equal((await invoke(d, "case_get", { id })).error?.code, "CASE_NOT_FOUND", "its case is gone");
    equal(await ok(invoke(d, "payment_list", { input: {} }), "payments"), [], "its payments are gone");
    equal(readdirSync(store), [keptFile], "only the kept client's stored copy is left");
    equal(backups().length, 1, "the safety backup is still there");
    await keepScreenshot(d, "deletion-client-done-ar");
  },
  { limitMs: 240000 },
);

pageTest("everything is deleted from the privacy tab after a safety backup outside the workspace, back to set-up", async (ctx) => {
  const app = await PageApp.start(ctx, "deletion-all");
  const d = app.driver;
  await setUpOnPage(app);
  await ok(invoke(d, "client_create", { input: { internalNumber: "C-1", fullName: "موكل", confirmDuplicate: true } }), "client");
  await openSettings(d, "privacy");
  await click(d, D.title.all);
  await waitFor("the summary", async () => ((await dialogText(d)) ?? "").includes(D.confirmDelete));
  const backupBox = await waitFor("the backup checkbox", () => d.executeScript("return document.querySelector('[role=alertdialog] input[type=checkbox]')"));
  await backupBox.click();
  await keepScreenshot(d, "deletion-all-ar");
  const folder = userFolder("deletion");
  await click(d, D.confirmDelete);
  await answerSaveDialog(app, join(folder, "before"));
  await waitScreen(d, "setup", 30000);
  equal(readdirSync(folder), ["before.qxvbackup"], "the safety backup's copy outside the workspace");
  const vault = join(app.home, "com.tavrilo.vandi", "TavriloVandi");
  equal(readdirSync(vault).filter((n) => n !== "logs"), [], "nothing of the vault is left");
  equal(existsSync(join(vault, "vault-delete.json")), false, "the journal is gone");
  await keepScreenshot(d, "deletion-all-setup-ar");
});
