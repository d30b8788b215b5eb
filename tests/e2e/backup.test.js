// A backup made from the settings page: shown as the latest, revealed in its
// folder, and a copy saved elsewhere through the GTK save dialog.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import {
  answerSaveDialog,
  AR,
  assert,
  click,
  equal,
  installFakeOpener,
  keepScreenshot,
  openSettings,
  PageApp,
  pageTest,
  PASSWORD,
  setUpOnPage,
  userFolder,
  waitFor,
  waitSaid,
} from "./helpers.js";

pageTest("a backup is made from the settings page, shown as the latest, revealed and copied through the save dialog", async (ctx) => {
  let opened;
  const app = await PageApp.start(ctx, "backup", (home) => {
    opened = installFakeOpener(home, ["inode/directory"]);
  });
  const d = app.driver;
  await setUpOnPage(app);
  await openSettings(d, "backups");
  const B = AR.backups;
  const status = () => d.executeScript("return document.querySelector('.backup-status')?.textContent ?? ''");
  await waitFor("no backup yet", async () => (await status()).includes(B.none));

  await click(d, B.createNow);
  await waitSaid(d, B.createSuccess, "status");
  const backups = join(app.home, "com.tavrilo.vandi", "TavriloVandi", "Backups");
  const made = readdirSync(backups).filter((n) => n.endsWith(".qxvbackup"));
  equal(made.length, 1, `one backup in the folder (${readdirSync(backups)})`);
  const file = readFileSync(join(backups, made[0]));
  const envelope = JSON.parse(file.toString("utf8"));
  assert(typeof envelope.ciphertext === "string" && envelope.ciphertext.length > 0, "the file is a sealed envelope");
  equal(file.includes(Buffer.from(PASSWORD)), false, "the password is not in the file");
  const latest = await waitFor("the latest backup", async () => {
    const text = await status();
    return text.includes(B.latestTitle) && !text.includes(B.none) && text;
  });
  assert(latest.includes(B.latestCompleted.split(" ")[0]), `the latest backup's line: ${latest}`);
  await keepScreenshot(d, "settings-backups-ar");

  // Revealed: without a file manager on the bus, its folder goes to the default handler.
  await click(d, B.reveal);
  const shown = await waitFor("the backups folder opened", () => opened().length > 0 && opened());
  equal(shown, [backups], "what was opened (a local folder reaches the handler as its path)");

  // A copy under the name typed, byte for byte the backup.
  const folder = userFolder("backup");
  await click(d, B.saveCopy);
  await answerSaveDialog(app, join(folder, "office-copy.qxvbackup"));
  await waitSaid(d, B.saveCopySuccess.replace("{{name}}", "office-copy.qxvbackup"), "status");
  equal(readdirSync(folder), ["office-copy.qxvbackup"], "the one new file");
  equal(readFileSync(join(folder, "office-copy.qxvbackup")).equals(file), true, "the copy is the backup");
});
