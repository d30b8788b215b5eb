// Backups in the real window: a backup made from the settings page, the
// records changed, the backup restored over them and the vault unlocked with
// the backup's password; and an office started from a backup at the gate of
// an empty data folder.
import { readdirSync } from "node:fs";
import { join } from "node:path";
import {
  answerOpenDialog,
  AR,
  assert,
  click,
  equal,
  fill,
  invoke,
  keepScreenshot,
  openSettings,
  PageApp,
  pageTest,
  PASSWORD,
  said,
  setUpOnPage,
  unlockOnPage,
  waitFor,
  waitSaid,
  waitScreen,
} from "./helpers.js";

const backupsOf = (app) => join(app.home, "com.tavrilo.vandi", "TavriloVandi", "Backups");

function newestBackup(app) {
  const names = readdirSync(backupsOf(app)).filter((n) => n.endsWith(".qxvbackup"));
  assert(names.length === 1, `one backup file (found ${names.length})`);
  return join(backupsOf(app), names[0]);
}

async function clientNames(d) {
  const r = await invoke(d, "client_list", { input: {} });
  assert(r.ok, `client_list: ${JSON.stringify(r)}`);
  return r.value.map((c) => c.fullName).sort();
}

async function addClient(d, number, name) {
  const r = await invoke(d, "client_create", { input: { internalNumber: number, fullName: name } });
  assert(r.ok, `client_create: ${JSON.stringify(r)}`);
}

pageTest(
  "a backup made in the settings is restored over changed records and opens with its password",
  async (ctx) => {
    const app = await PageApp.start(ctx, "restore-settings");
    const d = app.driver;
    await setUpOnPage(app);
    await addClient(d, "C-1", "موكل قبل النسخة");
    await openSettings(d, "backups");
    await click(d, AR.backups.createNow);
    await waitSaid(d, AR.backups.createSuccess, "status");
    const file = newestBackup(app);
    await addClient(d, "C-2", "موكل بعد النسخة");
    equal(await clientNames(d), ["موكل بعد النسخة", "موكل قبل النسخة"], "both clients before the restore");

    await click(d, AR.backups.restore);
    await click(d, AR.restoreFrom.chooseFile);
    await answerOpenDialog(app, file);
    await waitFor("the restore's preview", async () =>
      (await said(d, "status")).some((text) => text.startsWith(AR.restoreFrom.preview.split("{{")[0])),
    30000);
    await keepScreenshot(d, "restore-settings-preview-ar");
    await click(d, AR.backups.restoreConfirm);
    await waitScreen(d, "unlock", 30000);
    await waitSaid(d, AR.restoreFrom.currentPassword, "status");
    await keepScreenshot(d, "restore-unlock-notice-ar");
    await unlockOnPage(d, PASSWORD);
    await waitScreen(d, "ready");
    equal(await clientNames(d), ["موكل قبل النسخة"], "the backup's records after the restore");
  },
  { limitMs: 180000 },
);

pageTest(
  "an empty data folder starts from a backup at the gate",
  async (ctx) => {
    const source = await PageApp.start(ctx, "restore-source");
    await setUpOnPage(source, { password: "the source office's password" });
    await addClient(source.driver, "C-9", "موكل المكتب الأصلي");
    const made = await invoke(source.driver, "backup_create", { stamp: "2026-01-05-10-00-00" });
    assert(made.ok, `backup_create: ${JSON.stringify(made)}`);
    const file = newestBackup(source);
    await source.stop();

    const app = await PageApp.start(ctx, "restore-gate");
    const d = app.driver;
    await waitScreen(d, "setup");
    await click(d, AR.gate.restoreFromBackup);
    await waitScreen(d, "restore");
    await click(d, AR.restoreFrom.chooseFile);
    await answerOpenDialog(app, file);
    // No vault here: the flow asks for the backup's password at once.
    await fill(d, AR.restoreFrom.password, "the source office's password");
    await keepScreenshot(d, "restore-gate-credential-ar");
    await click(d, AR.restoreFrom.prepare);
    await click(d, AR.backups.restoreConfirm);
    await waitScreen(d, "unlock", 30000);
    await waitSaid(d, AR.restoreFrom.backupPassword, "status");
    await unlockOnPage(d, "the source office's password");
    await waitScreen(d, "ready");
    equal(await clientNames(d), ["موكل المكتب الأصلي"], "the source office's records");
  },
  { limitMs: 180000 },
);
