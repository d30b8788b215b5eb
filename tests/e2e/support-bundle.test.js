// The support bundle, saved from the settings page through the GTK save dialog
// and read back: its entries, their dates and methods, and what they hold.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { inflateRawSync } from "node:zlib";
import {
  answerSaveDialog,
  AR,
  assert,
  cancelSaveDialog,
  click,
  control,
  equal,
  invoke,
  keepScreenshot,
  openSettings,
  PageApp,
  pageTest,
  PASSWORD,
  said,
  setUpOnPage,
  userFolder,
  waitFor,
  waitSaid,
} from "./helpers.js";

// The entries of a ZIP file, from its central directory: name, method and DOS
// date, and the content (Deflate undone with node's zlib).
function zipEntries(bytes) {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert(end >= 0, "no end of central directory record");
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    assert(bytes.readUInt32LE(at) === 0x02014b50, `central directory record ${i}`);
    const method = bytes.readUInt16LE(at + 10);
    const date = bytes.readUInt16LE(at + 14);
    const packedSize = bytes.readUInt32LE(at + 20);
    const size = bytes.readUInt32LE(at + 24);
    const nameLength = bytes.readUInt16LE(at + 28);
    const extraLength = bytes.readUInt16LE(at + 30);
    const commentLength = bytes.readUInt16LE(at + 32);
    const local = bytes.readUInt32LE(at + 42);
    const name = bytes.subarray(at + 46, at + 46 + nameLength).toString("utf8");
    const dataAt = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const packed = bytes.subarray(dataAt, dataAt + packedSize);
    const content = method === 8 ? inflateRawSync(packed) : packed;
    assert(content.length === size, `the size of ${name}`);
    entries.push({ name, method, date, content: content.toString("utf8") });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

pageTest("the support bundle is saved from the settings page through the save dialog and holds only its four kinds of entry", async (ctx) => {
  const app = await PageApp.start(ctx, "bundle");
  const d = app.driver;
  await setUpOnPage(app);
  // A failed command, so the bundle has a code to carry.
  equal((await invoke(d, "app_unlock", { password: "not the password" })).error?.code, "INVALID_PASSWORD", "a failed unlock");
  await openSettings(d, "about");
  const B = AR.settings.supportBundle;
  await click(d, B.create);
  await waitFor("the bundle dialog", () => d.executeScript("return !!document.querySelector('[role=alertdialog]')"));
  const listed = await d.executeScript("return Array.from(document.querySelectorAll('[role=alertdialog] li')).map((li) => li.textContent)");
  equal(listed, ["system", "settings", "schema", "codes", "logs", "readme"].map((k) => B.includes[k]), "what the dialog lists");
  equal(await d.executeScript("return document.querySelector('[role=alertdialog]').dir"), "rtl", "the dialog's direction");
  await keepScreenshot(d, "settings-support-bundle-ar");

  // Into the vault's own folder: refused, with the errors table's text, nothing written.
  const vault = join(app.home, "com.tavrilo.vandi", "TavriloVandi");
  await click(d, B.chooseDestination);
  await answerSaveDialog(app, join(vault, "bundle.zip"));
  await waitSaid(d, AR.errors.VALIDATION_FAILED);
  equal(readdirSync(vault).includes("bundle.zip"), false, "nothing in the data folder");

  // A cancelled dialog says nothing.
  await click(d, B.chooseDestination);
  await cancelSaveDialog(app);
  await waitFor("the button back", async () => !!(await control(d, B.chooseDestination)));
  equal(await said(d, "alert"), [], "no message after a cancel");

  // Saved under the name typed, with the extension made .zip.
  const folder = userFolder("bundle");
  await click(d, B.chooseDestination);
  await answerSaveDialog(app, join(folder, "for-support.txt"));
  await waitSaid(d, B.success, "status");
  // The status line can be drawn a frame before the dialog has left the page.
  await waitFor("the dialog closed", async () => !(await d.executeScript("return !!document.querySelector('[role=alertdialog]')")));
  equal(readdirSync(folder), ["for-support.zip"], "the one new file");
  const entries = zipEntries(readFileSync(join(folder, "for-support.zip")));
  equal(entries.map((e) => e.name), ["README.txt", "system.json", "logs/01.log", "recent-codes.log"], "the entries");
  equal(entries.map((e) => [e.method, e.date]), entries.map(() => [8, 0x21]), "Deflate, dated 1980-01-01");
  const system = JSON.parse(entries[1].content);
  equal([system.osFamily, system.schemaMigrationVersion, system.settings], ["linux", 6, { language: "ar", theme: "system" }], "system.json");
  assert(/Z INFO application starting version=\S+ os=linux\n/.test(entries[2].content), `the start-up line: ${entries[2].content}`);
  // The failed unlock, the refused destination and the cancelled dialog, in order.
  equal(entries[3].content.split("\n").map((l) => l.replace(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ /, "")),
    ["INVALID_PASSWORD", "VALIDATION_FAILED", "OPERATION_CANCELLED", ""].map((c) => (c ? `ERROR command failed error_code=${c}` : "")),
    "the recent codes");
  const everything = entries.map((e) => e.content).join("\n");
  for (const secret of [PASSWORD, "مكتب الاختبار", folder, vault, "for-support"])
    equal(everything.includes(secret), false, `the bundle holds ${secret}`);
});
