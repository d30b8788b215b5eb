// The unencrypted export in the real window: everything from the card in the
// settings' backups panel and one case from its page, each into a folder picked in the GTK
// folder dialog; the manifest and one CSV file read back; the folder shown in
// the file manager.
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { join } from "node:path";
import {
  AR,
  assert,
  click,
  equal,
  invoke,
  keepScreenshot,
  openSettings,
  PageApp,
  pageTest,
  said,
  setUpOnPage,
  userFolder,
  waitFor,
  x11,
} from "./helpers.js";

const X = AR.exports;

async function answerFolderDialog(app, path) {
  const dialog = await x11("dialog", app.pid(), 20);
  assert(dialog.code === 0, "the folder dialog did not appear");
  for (const step of [["key", "ctrl+l"], ["key", "ctrl+a"], ["type", path], ["key", "Return"]]) {
    const r = await x11(step[0], dialog.out, step[1]);
    assert(r.code === 0, `typing into the folder dialog (${step.join(" ")}): ${r.code}`);
  }
}

// The manifest of an export folder, each file's size and digest checked.
function checkedManifest(folder) {
  const text = readFileSync(join(folder, "manifest.json"), "utf8");
  const manifest = JSON.parse(text);
  for (const [key, entry] of Object.entries(manifest.files)) {
    const bytes = readFileSync(join(folder, key));
    equal([bytes.length, createHash("sha256").update(bytes).digest("hex")], [entry.sizeBytes, entry.sha256], key);
  }
  return manifest;
}

// A stand-in file manager: GIO opens folders with it, and it notes what it was asked to show.
function installFolderOpener(home) {
  const apps = join(home, "applications");
  mkdirSync(apps, { recursive: true });
  const script = join(home, "show-folder.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(home, "shown.txt")}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(join(apps, "qx-show-folder.desktop"),
    `[Desktop Entry]\nType=Application\nName=Show folder\nExec=${script} %u\nMimeType=inode/directory;\nNoDisplay=true\n`);
  writeFileSync(join(apps, "mimeapps.list"), "[Default Applications]\ninode/directory=qx-show-folder.desktop\n");
  return join(home, "shown.txt");
}

pageTest("everything and one case are exported through the folder dialog, read back and shown in their folder", async (ctx) => {
  const app = await PageApp.start(ctx, "export");
  const d = app.driver;
  await setUpOnPage(app);
  const shown = installFolderOpener(app.home);
  const client = await invoke(d, "client_create", { input: { internalNumber: "C-1", fullName: "أحمد \"الأستاذ\" علي", notes: "=1+2" } });
  assert(client.ok, `client_create: ${JSON.stringify(client)}`);
  const made = await invoke(d, "case_create", {
    input: { internalNumber: "12/2024", status: "ACTIVE", subject: "نزاع إيجار", clients: [{ clientId: client.value.id }] },
  });
  assert(made.ok, `case_create: ${JSON.stringify(made)}`);

  // The export of everything is a card of the backups panel, under its own
  // heading, and not in the privacy tab.
  await openSettings(d, "privacy");
  const exportButtonIn = (selector) =>
    d.executeScript(
      "return Array.from(document.querySelectorAll(arguments[0] + ' button')).some((b) => b.getClientRects().length > 0 && b.textContent.trim() === arguments[1])",
      selector,
      X.allAction,
    );
  equal(await exportButtonIn("body"), false, "no export of everything in the privacy tab");
  await openSettings(d, "backups");
  const card = await waitFor("the export card in the backups panel", () =>
    d.executeScript(
      "return Array.from(document.querySelectorAll('.backup-settings section')).find((s) => s.querySelector('h3') && s.querySelector('h3').textContent === arguments[0]) || null",
      X.title,
    ),
  );
  assert((await card.getText()).includes(X.description), "the card says an export is no backup");
  // Blocked while the panel's check dialog is open.
  await click(d, AR.backups.validate);
  await waitFor("the check dialog", () => d.executeScript("return !!document.querySelector('[role=dialog]')"));
  equal(
    await d.executeScript("return Array.from(document.querySelectorAll('.backup-settings button')).find((b) => b.textContent.trim() === arguments[0]).disabled", X.allAction),
    true,
    "the export waits while the check dialog is open",
  );
  await click(d, AR.common.cancel);
  await waitFor("the check dialog to close", () => d.executeScript("return !document.querySelector('[role=dialog]')"));
  await click(d, X.allAction);
  await waitFor("the warning", () => d.executeScript("return !!document.querySelector('[role=alertdialog]')"));
  const warning = await d.executeScript("return document.querySelector('[role=alertdialog]').textContent");
  assert(warning.includes(X.allWarning), "the dialog warns that the export is not encrypted");
  await keepScreenshot(d, "settings-export-warning-ar");

  // A closed folder dialog says nothing.
  await click(d, X.confirm);
  const first = await x11("dialog", app.pid(), 20);
  assert(first.code === 0, "the folder dialog did not appear");
  assert((await x11("key", first.out, "Escape")).code === 0, "pressing Escape in the folder dialog");
  await waitFor("the warning to close", () => d.executeScript("return !document.querySelector('[role=alertdialog]')"));
  equal(await said(d, "alert"), [], "no message after a cancel");

  const folder = userFolder("export");
  await click(d, X.allAction);
  await click(d, X.confirm);
  await answerFolderDialog(app, folder);
  await waitFor("the export's status line", async () => (await said(d, "status")).some((s) => s.startsWith(X.success)));
  const names = readdirSync(folder);
  equal(names.length, 1, `one export folder: ${names}`);
  assert(/^Qaderly-export-\d{4}-\d\d-\d\d-\d{4}$/.test(names[0]), `the folder's name: ${names[0]}`);
  const status = await d.executeScript("return document.querySelector('[role=status] bdi').textContent");
  equal(status, names[0], "the status line names the folder");
  await d.executeScript("document.querySelector('[role=status] bdi').scrollIntoView({ block: 'center' })");
  await keepScreenshot(d, "settings-export-done-ar");

  const all = join(folder, names[0]);
  const manifest = checkedManifest(all);
  equal([manifest.scope, manifest.caseId, manifest.encrypted, Object.keys(manifest.files).length], ["installation", null, false, 13], "the manifest");
  const clients = readFileSync(join(all, "clients.csv"), "utf8");
  assert(clients.startsWith("\u{FEFF}id,internal_number,full_name,"), "the header of clients.csv");
  assert(clients.includes(`"أحمد ""الأستاذ"" علي"`) && clients.includes(`"'=1+2"`), `clients.csv: ${clients}`);

  await click(d, X.reveal);
  // The opener's shell creates the file before it writes the line: wait for the line.
  await waitFor("the folder shown", () => existsSync(shown) && readFileSync(shown, "utf8").endsWith("\n"));
  equal(readFileSync(shown, "utf8").trim(), realpathSync(folder), "the file manager opens the folder that holds the export");

  // One case, from the case page's own button through the same dialog. A
  // second case of another client stays out of it.
  const other = await invoke(d, "client_create", { input: { internalNumber: "C-2", fullName: "سلمى حسن" } });
  assert(other.ok, `client_create: ${JSON.stringify(other)}`);
  const outside = await invoke(d, "case_create", {
    input: { internalNumber: "13/2024", status: "ACTIVE", clients: [{ clientId: other.value.id }] },
  });
  assert(outside.ok, `case_create: ${JSON.stringify(outside)}`);
  await d.executeScript("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));", `/cases/${made.value.id}`);
  await waitFor("the case page", () => d.executeScript("return location.pathname === arguments[0]", `/cases/${made.value.id}`));
  const caseFolder = userFolder("export-case");
  await click(d, X.caseAction);
  await waitFor("the case warning", () => d.executeScript("return !!document.querySelector('[role=alertdialog]')"));
  const caseWarning = await d.executeScript("return document.querySelector('[role=alertdialog]').textContent");
  assert(caseWarning.includes(X.caseWarning), "the case's dialog warns that the export is not encrypted");
  await click(d, X.confirm);
  await answerFolderDialog(app, caseFolder);
  await waitFor("the case export's status line", async () => (await said(d, "status")).some((s) => s.startsWith(X.success)));
  const caseNames = readdirSync(caseFolder);
  equal(caseNames.length, 1, `one case export folder: ${caseNames}`);
  assert(/^Qaderly-export-\d{4}-\d\d-\d\d-\d{4}-case-12~2F2024$/.test(caseNames[0]), `the case folder's name: ${caseNames[0]}`);
  const caseStatus = "return Array.from(document.querySelectorAll('[role=status]')).find((s) => s.textContent.startsWith(arguments[0])).querySelector('bdi')";
  equal(await d.executeScript(`${caseStatus}.textContent`, X.success), caseNames[0], "the case page names the folder");
  await d.executeScript(`${caseStatus}.scrollIntoView({ block: 'center' })`, X.success);
  await keepScreenshot(d, "case-export-done-ar");

  const caseExport = join(caseFolder, caseNames[0]);
  const caseManifest = checkedManifest(caseExport);
  equal([caseManifest.scope, caseManifest.caseId], ["case", made.value.id], "the case manifest");
  const cases = readFileSync(join(caseExport, "cases.csv"), "utf8").split("\r\n").filter(Boolean);
  equal(cases.length, 2, `cases.csv holds its header and the one case: ${cases}`);
  assert(cases[1].startsWith(`"${made.value.id}","12/2024",`), `the exported case: ${cases[1]}`);
  equal(caseManifest.files["clients.csv"].rowCount, 1, "the case's one client, not the other case's");

  await click(d, X.reveal);
  await waitFor("the case folder shown", () => readFileSync(shown, "utf8").trim().split("\n").length === 2);
  equal(readFileSync(shown, "utf8").trim().split("\n")[1], realpathSync(caseFolder), "the file manager opens the folder that holds the case export");
});
