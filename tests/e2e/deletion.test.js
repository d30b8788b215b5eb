// Permanent deletion in the real window: a client with its cases removed after
// its preview and a safety backup, and the whole workspace deleted from the
// privacy tab of the settings, after a safety backup saved outside it, back to
// the set-up screen.
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import {
  answerSaveDialog,
  AR,
  assert,
  click,
  equal,
  invoke,
  keepScreenshot,
  openSettings,
  PageApp,
  pageTest,
  setUpOnPage,
  userFolder,
  waitFor,
  waitScreen,
} from "./helpers.js";

const D = AR.deletion;
const dialogText = (d) => d.executeScript("const el = document.querySelector('[role=alertdialog]'); return el ? el.textContent : null;");
const ok = async (promise, what) => {
  const r = await promise;
  assert(r.ok, `${what}: ${JSON.stringify(r)}`);
  return r.value;
};

pageTest("a client with its cases is deleted after its preview and a safety backup", async (ctx) => {
  const app = await PageApp.start(ctx, "deletion-client");
  const d = app.driver;
  await setUpOnPage(app);
  const client = await ok(invoke(d, "client_create", { input: { internalNumber: "C-9", fullName: "موكل للحذف", confirmDuplicate: true } }), "client");
  const cases = [];
  for (const n of ["K-1", "K-2"]) {
    const made = await ok(invoke(d, "case_create", { input: { internalNumber: n, status: "ACTIVE", clients: [{ clientId: client.id }] } }), n);
    cases.push(made.id);
  }
  for (const id of cases) await ok(invoke(d, "case_archive", { id }), "case archive");
  await ok(invoke(d, "client_archive", { id: client.id }), "client archive");

  const preview = await ok(invoke(d, "deletion_preview", { target: { kind: "client", id: client.id } }), "preview");
  equal([preview.counts.clients, preview.counts.cases, preview.counts.case_clients], [1, 2, 2], "the preview's counts");
  const answer = await ok(
    invoke(d, "deletion_commit", { input: { target: { kind: "client", id: client.id }, token: preview.token, backupFirst: true } }),
    "commit",
  );
  equal(answer, { failedManagedFiles: 0, failedVaultEntries: 0, resetComplete: false, backupCreated: true }, "the commit's answer");
  const backups = readdirSync(join(app.home, "com.tavrilo.vandi", "TavriloVandi", "Backups")).filter((n) => n.endsWith(".qxvbackup"));
  equal(backups.length, 1, "the safety backup in Backups");
  equal((await invoke(d, "client_get", { id: client.id })).error?.code, "CLIENT_NOT_FOUND", "the client is gone");
  for (const id of cases) equal((await invoke(d, "case_get", { id })).error?.code, "CASE_NOT_FOUND", "its case is gone");
});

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
