// The gate on the page, each test from an empty data folder: the first screen
// in both languages, set-up with its recovery key, lock and unlock, recovery.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import {
  answerSaveDialog,
  AR,
  assert,
  backEndStatus,
  cancelSaveDialog,
  click,
  control,
  counted,
  documentLanguage,
  EN,
  equal,
  field,
  fieldError,
  fill,
  gateLayout,
  keepScreenshot,
  lockOnPage,
  PageApp,
  pageTest,
  PASSWORD,
  recoveryKeyFileBytes,
  said,
  screen,
  settled,
  setUpOnPage,
  shownKey,
  unlockOnPage,
  userFolder,
  waitFor,
  waitSaid,
  waitScreen,
  x11,
} from "./helpers.js";

pageTest("the gate chosen by app_get_status shows in Arabic right to left, and in English left to right", async (ctx) => {
  const app = await PageApp.start(ctx, "gate-language");
  const d = app.driver;
  equal(await backEndStatus(d), { initialized: false, unlocked: false, vaultState: "EMPTY" }, "an empty folder's status");
  await waitScreen(d, "setup");
  equal(await documentLanguage(d), ["ar", "rtl", "rtl"], "Arabic document");
  equal(await gateLayout(d), { panelFirst: "right", title: AR.gate.title.setup, titleAt: "right" }, "Arabic layout");
  await keepScreenshot(d, "gate-setup-ar");

  await click(d, "English");
  await waitFor("the page in English", async () => (await documentLanguage(d))[1] === "ltr");
  equal(await documentLanguage(d), ["en", "ltr", "ltr"], "English document");
  equal(await gateLayout(d), { panelFirst: "left", title: EN.gate.title.setup, titleAt: "left" }, "English layout");
  await field(d, EN.gate.fields.fullName);
  await keepScreenshot(d, "gate-en-ltr");

  await click(d, "العربية");
  await waitFor("the page in Arabic again", async () => (await documentLanguage(d))[1] === "rtl");
  equal((await gateLayout(d)).title, AR.gate.title.setup, "Arabic title again");
});

pageTest("set-up checks the password, shows the key, copies it and saves it to a file, then opens the workspace", async (ctx) => {
  const app = await PageApp.start(ctx, "setup");
  const d = app.driver;
  await waitScreen(d, "setup");
  await fill(d, AR.gate.fields.fullName, "مكتب الأستاذ سامي");

  // Too short, then confirmed differently: each message under its field, and nothing made.
  const password = await fill(d, AR.gate.fields.password, "short pass1");
  const confirm = await fill(d, AR.gate.fields.confirmPassword, "short pass1");
  await click(d, AR.gate.submit.setup);
  await waitFor("the short-password message", async () => (await fieldError(d, password)) === counted(AR.gate.passwordTooShort));
  await fill(d, AR.gate.fields.password, PASSWORD);
  await fill(d, AR.gate.fields.confirmPassword, `${PASSWORD}!`);
  await click(d, AR.gate.submit.setup);
  await waitFor("the mismatch message", async () => (await fieldError(d, confirm)) === AR.gate.passwordMismatch);
  equal(await fieldError(d, password), null, "the password itself is now accepted");
  equal((await backEndStatus(d)).initialized, false, "nothing was set up");

  await fill(d, AR.gate.fields.confirmPassword, PASSWORD);
  await click(d, AR.gate.submit.setup);
  await waitScreen(d, "recovery-key");
  const status = await backEndStatus(d);
  equal([status.initialized, status.unlocked], [true, true], "set up and open");
  const key = await shownKey(d);
  assert(/^([0-9A-Fa-f]{8} ){7}[0-9A-Fa-f]{8}$/.test(key), `the key in eight groups of eight: ${key}`);
  equal(await documentLanguage(d), ["ar", "rtl", "rtl"], "still Arabic");
  await keepScreenshot(d, "gate-recovery-key-ar");
  // However the lines wrap, no group of the key is cut in two.
  const cut = await d.executeScript(`
    const code = document.querySelector("[data-recovery-key-sheet] code");
    const cut = [];
    // Measure every group's characters wherever they sit in the tree.
    const walker = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      let at = 0;
      for (const group of node.textContent.split(" ")) {
        if (group !== "") {
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + group.length);
          if (new Set(Array.from(range.getClientRects()).filter((r) => r.width > 0).map((r) => Math.round(r.top))).size !== 1) cut.push(group);
        }
        at += group.length + 1;
      }
    }
    return cut;`);
  equal(cut, [], "groups of the key cut across lines");

  // Copy: what the clipboard holds is the key as shown.
  await click(d, AR.common.copy);
  await control(d, AR.common.copied);
  const clip = await x11("clipboard", 5);
  equal([clip.code, clip.out], [0, key], "the clipboard");

  // A cancelled dialog is no error and saves nothing.
  const alertsBefore = await said(d, "alert");
  equal(alertsBefore, [AR.gate.recoveryKeyWarning], "the warning above the key");
  await click(d, AR.gate.recoveryKeySave);
  await cancelSaveDialog(app);
  await waitFor("the save button back", async () => !!(await control(d, AR.gate.recoveryKeySave)));
  equal(await said(d, "alert"), alertsBefore, "no error after a cancel");
  equal((await said(d, "status")).includes(AR.gate.recoveryKeySaved), false, "no saved message after a cancel");

  // Saved through the native dialog: the file's exact bytes.
  const folder = userFolder("setup");
  const file = join(folder, "recovery-key.txt");
  await click(d, AR.gate.recoveryKeySave);
  await answerSaveDialog(app, file);
  await waitSaid(d, AR.gate.recoveryKeySaved, "status");
  const bytes = readFileSync(file);
  const expected = recoveryKeyFileBytes(key);
  assert(bytes.equals(expected), `the file's bytes:\n${bytes.toString("hex")}\nexpected\n${expected.toString("hex")}`);
  equal(readdirSync(folder), ["recovery-key.txt"], "only the chosen file was written");

  // The way on opens only once the user says the key is kept.
  const next = await control(d, AR.gate.recoveryKeySavedButton);
  equal(await next.isEnabled(), false, "continue waits for the check box");
  await (await settled(d, await field(d, AR.gate.recoveryKeyConfirm))).click();
  await waitFor("continue enabled", () => next.isEnabled());
  await (await settled(d, next)).click();
  await waitScreen(d, "ready");
  await control(d, AR.app.lockButton);
  equal(await d.executeScript("return location.pathname"), "/", "the workspace opens on Today");
});

pageTest("lock from the page; a wrong password is refused, the right one opens; after a restart it opens again", async (ctx) => {
  const app = await PageApp.start(ctx, "unlock");
  let d = app.driver;
  await setUpOnPage(app);
  await lockOnPage(d);
  equal((await backEndStatus(d)).unlocked, false, "the back end is locked");
  equal(await documentLanguage(d), ["ar", "rtl", "rtl"], "Arabic");
  equal((await gateLayout(d)).title, AR.gate.title.unlock, "the unlock title");
  await keepScreenshot(d, "gate-unlock-ar");

  await unlockOnPage(d, "not the password at all");
  await waitSaid(d, AR.errors.INVALID_PASSWORD);
  equal(await screen(d), "unlock", "still locked");
  equal((await backEndStatus(d)).unlocked, false, "the back end is still locked");
  await unlockOnPage(d, PASSWORD);
  await waitScreen(d, "ready");

  await app.restart();
  d = app.driver;
  await waitScreen(d, "unlock");
  await unlockOnPage(d, PASSWORD);
  await waitScreen(d, "ready");
  equal((await backEndStatus(d)).unlocked, true, "open after the restart");
});

pageTest("the key saved to a file recovers access with a new password", async (ctx) => {
  const app = await PageApp.start(ctx, "recover");
  const d = app.driver;
  const file = join(userFolder("recover"), "key.txt");
  await setUpOnPage(app, { keyFile: file });
  await lockOnPage(d);

  // The key as the user has it: line 4 of the file.
  const key = readFileSync(file, "utf8").split("\r\n")[3];
  const NEW = "a brand new password for the office";
  await click(d, AR.gate.haveRecoveryKey);
  await waitScreen(d, "recovery");
  await fill(d, AR.gate.fields.recoveryKey, "0".repeat(64));
  await fill(d, AR.gate.fields.newPassword, NEW);
  await fill(d, AR.gate.fields.confirmPassword, NEW);
  await click(d, AR.gate.submit.recovery);
  await waitSaid(d, AR.errors.RECOVERY_KEY_INVALID);
  equal(await screen(d), "recovery", "a wrong key opens nothing");

  await fill(d, AR.gate.fields.recoveryKey, key);
  await click(d, AR.gate.submit.recovery);
  await waitScreen(d, "ready");

  // From now on the new password opens the vault and the old one does not.
  await lockOnPage(d);
  await unlockOnPage(d, PASSWORD);
  await waitSaid(d, AR.errors.INVALID_PASSWORD);
  await unlockOnPage(d, NEW);
  await waitScreen(d, "ready");
});
