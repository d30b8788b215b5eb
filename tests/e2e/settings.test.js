// The settings page, each test from a vault set up through the page: the
// password and the recovery key, and what must survive a restart.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  answerSaveDialog,
  AR,
  assert,
  choose,
  click,
  documentLanguage,
  EN,
  equal,
  field,
  fill,
  invoke,
  keepScreenshot,
  lockOnPage,
  openSettings,
  PageApp,
  pageTest,
  PASSWORD,
  recoveryKeyFileBytes,
  setUpOnPage,
  shownKey,
  unlockOnPage,
  userFolder,
  waitFor,
  waitSaid,
  waitScreen,
} from "./helpers.js";

pageTest("the settings change the password and replace the recovery key", async (ctx) => {
  const app = await PageApp.start(ctx, "security");
  const d = app.driver;
  const firstKey = await setUpOnPage(app);
  await openSettings(d, "security");
  await keepScreenshot(d, "settings-security-ar");

  const NEW = "another long office password";
  await fill(d, AR.settings.security.currentPassword, "wrong current password");
  await fill(d, AR.gate.fields.newPassword, NEW);
  await fill(d, AR.gate.fields.confirmPassword, NEW);
  await click(d, AR.settings.security.passwordTitle);
  await waitSaid(d, AR.settings.security.passwordError);
  await fill(d, AR.settings.security.currentPassword, PASSWORD);
  await click(d, AR.settings.security.passwordTitle);
  await waitSaid(d, AR.settings.security.passwordChanged, "status");

  // A new key replaces the one from set-up.
  await fill(d, AR.settings.security.recoveryPassword, NEW);
  await click(d, AR.settings.security.recoveryReplace);
  const secondKey = await shownKey(d);
  assert(secondKey !== firstKey && /^([0-9A-Fa-f]{8} ){7}[0-9A-Fa-f]{8}$/.test(secondKey), `a new key: ${secondKey}`);
  const file = join(userFolder("security"), "new-key.txt");
  await click(d, AR.gate.recoveryKeySave);
  await answerSaveDialog(app, file);
  await waitSaid(d, AR.gate.recoveryKeySaved, "status");
  assert(readFileSync(file).equals(recoveryKeyFileBytes(secondKey)), "the new key's file");
  await click(d, AR.settings.security.recoveryDone);
  await field(d, AR.settings.security.recoveryPassword);

  // Locked: the old password and the old key are refused; the new ones work.
  await lockOnPage(d);
  await unlockOnPage(d, PASSWORD);
  await waitSaid(d, AR.errors.INVALID_PASSWORD);
  await click(d, AR.gate.haveRecoveryKey);
  await waitScreen(d, "recovery");
  const LATEST = "the password after recovery";
  await fill(d, AR.gate.fields.recoveryKey, firstKey);
  await fill(d, AR.gate.fields.newPassword, LATEST);
  await fill(d, AR.gate.fields.confirmPassword, LATEST);
  await click(d, AR.gate.submit.recovery);
  await waitSaid(d, AR.errors.RECOVERY_KEY_INVALID);
  await fill(d, AR.gate.fields.recoveryKey, secondKey);
  await click(d, AR.gate.submit.recovery);
  await waitScreen(d, "ready");
});

pageTest("language, theme, date format and lock timeout survive a restart", async (ctx) => {
  const app = await PageApp.start(ctx, "settings");
  let d = app.driver;
  await setUpOnPage(app);
  await openSettings(d, "general");
  equal(await d.executeScript("return document.documentElement.dataset.theme"), "system", "the first theme");
  await keepScreenshot(d, "settings-ar");

  await choose(d, AR.settings.theme, AR.settings.themes.dark);
  await choose(d, AR.settings.display.dateFormat, AR.settings.display.yearFirst);
  await choose(d, AR.settings.language, AR.gate.fields.languageEn);
  await click(d, AR.settings.save);
  await waitFor("the page in English", async () => (await documentLanguage(d))[1] === "ltr");
  await waitSaid(d, EN.settings.saved, "status");
  equal(await documentLanguage(d), ["en", "ltr", "ltr"], "English after saving");
  equal(await d.executeScript("return document.documentElement.dataset.theme"), "dark", "dark theme after saving");

  await click(d, EN.settings.tabs.security);
  await choose(d, EN.settings.lockTimeout, `5 ${EN.settings.minutes}`);
  await click(d, EN.settings.security.lockSave);
  await waitFor("the lock time stored", async () => {
    const s = await invoke(d, "settings_get", {});
    return s.ok && s.value.lockTimeoutMinutes === 5;
  });

  await app.restart();
  d = app.driver;
  await waitScreen(d, "unlock");
  await unlockOnPage(d, PASSWORD);
  await waitScreen(d, "ready");
  await waitFor("the stored language", async () => (await documentLanguage(d))[1] === "ltr");
  equal(await documentLanguage(d), ["en", "ltr", "ltr"], "English after the restart");
  equal(await d.executeScript("return document.documentElement.dataset.theme"), "dark", "dark after the restart");
  await openSettings(d, "general", EN);
  const values = async (labels) => {
    const out = [];
    for (const l of labels) out.push(await (await field(d, l)).getAttribute("value"));
    return out;
  };
  equal(await values([EN.settings.language, EN.settings.theme, EN.settings.display.dateFormat]), ["en", "dark", "yyyy-MM-dd"], "the general tab");
  await click(d, EN.settings.tabs.security);
  equal(await values([EN.settings.lockTimeout]), ["5"], "the security tab");
});

// Runs beside the other tests: the application is left alone for its one
