// Keyboards, screen readers and the smallest window: axe-core in the real
// window, the keyboard alone from set-up to unlock, and the gate screens at the
// minimum window of 760×560, in Arabic and in English.
import {
  AR,
  audit,
  auditBothLanguages,
  SMALLEST,
  switchLanguage,
  WIDE,
  windowSize,
  assert,
  click,
  control,
  documentLanguage,
  equal,
  field,
  fill,
  focused,
  inPage,
  Key,
  keys,
  keepScreenshot,
  lockOnPage,
  openSettings,
  PAGE_HELPERS,
  PageApp,
  pageTest,
  PASSWORD,
  settled,
  setUpOnPage,
  shiftTab,
  tabTo,
  unlockOnPage,
  waitFocus,
  waitFor,
  waitSaid,
  waitScreen,
} from "./helpers.js";


// Controls that the window does not show (at the top of the page, unscrolled).
const outOfView = (d) =>
  d.executeScript(`${PAGE_HELPERS}
    window.scrollTo(0, 0);
    return Array.from(document.querySelectorAll("button, a[href], input, select, textarea, [role=tab], [role=group]"))
      .filter(visible)
      .filter((el) => {
        const r = el.getBoundingClientRect();
        return r.top < 0 || r.left < 0 || r.bottom > window.innerHeight || r.right > window.innerWidth;
      })
      .map((el) => nameOf(el) || (el.labels && el.labels[0] ? textOf(el.labels[0]) : el.tagName));`);

// Elements that overlap the language switcher in the corner.
const underSwitcher = (d) =>
  d.executeScript(`${PAGE_HELPERS}
    const switcher = Array.from(document.querySelectorAll("header button")).find((b) => b.lang);
    const s = switcher.getBoundingClientRect();
    return Array.from(document.querySelectorAll("main h1, main p, main label, main button, main input, main a"))
      .filter(visible)
      .filter((el) => { const r = el.getBoundingClientRect();
        return r.left < s.right && r.right > s.left && r.top < s.bottom && r.bottom > s.top; })
      .map((el) => nameOf(el) || el.tagName);`);

// The gate screen at the smallest window: every control in view, nothing
// under the switcher, even scrolled; a picture for the documentation.
async function smallestGate(d, name) {
  const [lang] = await documentLanguage(d);
  await windowSize(d, SMALLEST);
  equal(await outOfView(d), [], `controls out of view on ${name} (${lang}, 760×560)`);
  equal(await underSwitcher(d), [], `under the language switcher on ${name} (${lang})`);
  await d.executeScript("window.scrollTo(0, document.documentElement.scrollHeight)");
  equal(await underSwitcher(d), [], `under the language switcher on ${name} (${lang}), scrolled`);
  await d.executeScript("window.scrollTo(0, 0)");
  await keepScreenshot(d, `${name}-760-${lang}`);
}

// axe-core runs at every screen, size and language of these two: they get more time.
pageTest("axe-core finds nothing on the gate screens, with the wrong-password error, in Arabic and English at 1280×800 and 760×560", async (ctx) => {
  const app = await PageApp.start(ctx, "axe-gate");
  const d = app.driver;
  await waitScreen(d, "setup");
  await auditBothLanguages(d, "set-up");
  await windowSize(d, WIDE);
  await fill(d, AR.gate.fields.fullName, "مكتب الاختبار");
  await fill(d, AR.gate.fields.password, PASSWORD);
  await fill(d, AR.gate.fields.confirmPassword, PASSWORD);
  await click(d, AR.gate.submit.setup);
  await waitScreen(d, "recovery-key");
  await auditBothLanguages(d, "the recovery key");
  await windowSize(d, WIDE);
  await (await settled(d, await field(d, AR.gate.recoveryKeyConfirm))).click();
  await click(d, AR.gate.recoveryKeySavedButton);
  await waitScreen(d, "ready");
  await lockOnPage(d);
  await unlockOnPage(d, "not the password at all");
  await waitSaid(d, AR.errors.INVALID_PASSWORD);
  await auditBothLanguages(d, "unlock with its error");
  await windowSize(d, WIDE);
  await click(d, AR.gate.haveRecoveryKey);
  await waitScreen(d, "recovery");
  await auditBothLanguages(d, "recovery");
}, { limitMs: 240000 });

pageTest("axe-core finds nothing on the Today frame and every settings tab, in Arabic and English at 1280×800 and 760×560", async (ctx) => {
  const app = await PageApp.start(ctx, "axe-frame");
  const d = app.driver;
  await setUpOnPage(app);
  await auditBothLanguages(d, "Today");
  await windowSize(d, WIDE);
  await openSettings(d);
  for (const tab of Object.keys(AR.settings.tabs)) {
    await windowSize(d, WIDE);
    await click(d, AR.settings.tabs[tab]);
    await waitFor(`the ${tab} tab`, async () => (await d.executeScript("return location.search")) === (tab === "profile" ? "" : `?tab=${tab}`));
    await auditBothLanguages(d, `the settings' ${tab} tab`);
  }
}, { limitMs: 240000 });

pageTest("the gate screens at 760×560 show every control, in Arabic and English; pictures in docs/", async (ctx) => {
  const app = await PageApp.start(ctx, "smallest");
  const d = app.driver;
  const bothLanguages = async (name) => {
    await smallestGate(d, name);
    await switchLanguage(d, "en");
    await smallestGate(d, name);
    await switchLanguage(d, "ar");
  };
  await waitScreen(d, "setup");
  await bothLanguages("gate-setup");

  // The password's show/hide toggle stands at the field's end in both directions.
  const toggleAt = () =>
    d.executeScript(`const input = document.querySelector("input[type=password]");
      const toggle = input.parentElement.querySelector("button");
      const i = input.getBoundingClientRect(), t = toggle.getBoundingClientRect();
      return [getComputedStyle(input).direction, t.left >= i.right - 1 ? "right" : t.right <= i.left + 1 ? "left" : "over"];`);
  equal(await toggleAt(), ["ltr", "left"], "the toggle at the end of the field in Arabic");
  await switchLanguage(d, "en");
  equal(await toggleAt(), ["ltr", "right"], "the toggle at the end of the field in English");
  await switchLanguage(d, "ar");

  await fill(d, AR.gate.fields.fullName, "مكتب الاختبار");
  await fill(d, AR.gate.fields.password, PASSWORD);
  await fill(d, AR.gate.fields.confirmPassword, PASSWORD);
  await click(d, AR.gate.submit.setup);
  await waitScreen(d, "recovery-key");
  // At the smallest width the key reads as two lines of four whole groups.
  const lines = await d.executeScript(`
    const groups = Array.from(document.querySelectorAll("[data-recovery-key-sheet] code span span"));
    const rows = new Map();
    for (const g of groups) { const top = Math.round(g.getBoundingClientRect().top); rows.set(top, (rows.get(top) || 0) + 1); }
    return Array.from(rows.values());`);
  equal(lines, [4, 4], "groups of the key on each line at 760×560");
  await bothLanguages("gate-recovery-key");
  await (await settled(d, await field(d, AR.gate.recoveryKeyConfirm))).click();
  await click(d, AR.gate.recoveryKeySavedButton);
  await waitScreen(d, "ready");

  // The drawer of the narrow window keeps its lock and its about link in view.
  await click(d, AR.app.openMenu);
  await control(d, AR.app.closeMenu);
  const drawerOut = await d.executeScript(`${PAGE_HELPERS}
    const sheet = document.querySelector("[role=dialog]");
    return Array.from(sheet.querySelectorAll("button, a")).filter(visible).filter((el) => {
      const r = el.getBoundingClientRect(); return r.bottom > window.innerHeight || r.top < 0; }).map(nameOf);`);
  const footer = [AR.nav.lock, AR.settings.tabs.about];
  equal(footer.filter((name) => drawerOut.includes(name)), [], "the drawer's footer out of view at 760×560");
  // (The top bar's lock, behind the drawer, has the same name.)
  const drawerLock = await d.executeScript(`${PAGE_HELPERS}
    return Array.from(document.querySelectorAll("[role=dialog] button")).find((el) => visible(el) && nameOf(el) === arguments[0]);`, AR.nav.lock);
  await (await settled(d, drawerLock)).click();
  await waitScreen(d, "unlock");
  await unlockOnPage(d, "not the password at all");
  await waitSaid(d, AR.errors.INVALID_PASSWORD);
  await bothLanguages("gate-unlock");
  await click(d, AR.gate.haveRecoveryKey);
  await waitScreen(d, "recovery");
  await bothLanguages("gate-recovery");
});

pageTest("keyboard alone: set up, confirm the key, open the settings, save the theme, lock and unlock; the focus lands on each new screen", async (ctx) => {
  const app = await PageApp.start(ctx, "keyboard");
  const d = app.driver;
  await waitScreen(d, "setup");
  const field = (label) => `field: ${label}`;
  const heading = (text) => `h1: ${text}`;

  await waitFocus(d, field(AR.gate.fields.fullName));
  await keys(d, "مكتب الاختبار");
  await tabTo(d, field(AR.gate.fields.password));
  await keys(d, PASSWORD);
  // The show/hide toggle comes after its field, and Space shows the password.
  await tabTo(d, `button: ${AR.gate.showPassword}`);
  await keys(d, Key.SPACE);
  await waitFocus(d, `button: ${AR.gate.hidePassword}`);
  await shiftTab(d);
  await waitFocus(d, field(AR.gate.fields.password));
  equal(await d.executeScript("return document.activeElement.type"), "text", "the password shown");
  await tabTo(d, field(AR.gate.fields.confirmPassword));
  await keys(d, PASSWORD, Key.ENTER);

  await waitScreen(d, "recovery-key");
  await waitFocus(d, heading(AR.gate.title.recoveryKey));
  await tabTo(d, field(AR.gate.recoveryKeyConfirm));
  await keys(d, Key.SPACE);
  await tabTo(d, `button: ${AR.gate.recoveryKeySavedButton}`);
  await keys(d, Key.ENTER);

  await waitScreen(d, "ready");
  await waitFocus(d, heading(AR.dashboard.today));
  // Back from the heading to the skip link; from there Shift+Tab wraps to the
  // page's last control, whose next stop is the skip link again: it is the
  // page's first stop. Enter leads to the page's heading.
  await tabTo(d, `a: ${AR.app.skipToContent}`, { back: true });
  await shiftTab(d);
  await keys(d, Key.TAB);
  await waitFocus(d, `a: ${AR.app.skipToContent}`);
  await keys(d, Key.ENTER);
  await waitFocus(d, heading(AR.dashboard.today));
  // Escape closes the create menu and gives the focus back to its button.
  await tabTo(d, `button: ${AR.app.add}`, { back: true });
  await keys(d, Key.ENTER);
  await waitFor("the create menu", async () => (await focused(d)).startsWith("menuitem: "));
  await keys(d, Key.ESCAPE);
  await waitFocus(d, `button: ${AR.app.add}`);

  // The sidebar's link to the settings; its focus ring stands out from the sidebar.
  await tabTo(d, `a: ${AR.nav.settings}`, { back: true });
  const ring = await d.executeScript(`
    const el = document.activeElement, style = getComputedStyle(el);
    let surface = el;
    while (surface && getComputedStyle(surface).backgroundColor === "rgba(0, 0, 0, 0)") surface = surface.parentElement;
    return [style.outlineStyle, style.outlineColor, getComputedStyle(surface).backgroundColor];`);
  equal(ring[0], "solid", "a focus ring on the sidebar link");
  assert(contrastRatio(ring[1], ring[2]) >= 3, `the sidebar's focus ring has ${contrastRatio(ring[1], ring[2]).toFixed(2)}:1 (${ring[1]} on ${ring[2]})`);
  await keys(d, Key.ENTER);
  await waitFocus(d, heading(AR.settings.title));

  // The tabs: the first Tab reaches the open one; an arrow opens the next.
  await tabTo(d, `tab: ${AR.settings.tabs.profile}`);
  await keys(d, Key.ARROW_DOWN);
  await waitFocus(d, `tab: ${AR.settings.tabs.general}`);
  await waitFor("the general tab open", async () => (await d.executeScript("return location.search")) === "?tab=general");
  await tabTo(d, field(AR.settings.theme));
  // A closed list moves its choice with the arrows: system → light → dark.
  await keys(d, Key.ARROW_DOWN, Key.ARROW_DOWN);
  await waitFor("dark chosen", async () => (await d.executeScript("return document.activeElement.value")) === "dark");
  await tabTo(d, `button: ${AR.settings.save}`);
  await keys(d, Key.ENTER);
  await waitSaid(d, AR.settings.saved, "status");
  equal(await d.executeScript("return document.documentElement.dataset.theme"), "dark", "the theme saved");

  // Lock from the top bar, unlock with the keyboard.
  await tabTo(d, `button: ${AR.app.lockButton}`, { back: true, max: 60 });
  await keys(d, Key.ENTER);
  await waitScreen(d, "unlock");
  await waitFocus(d, field(AR.gate.fields.password));
  await keys(d, "not the password at all", Key.ENTER);
  await waitSaid(d, AR.errors.INVALID_PASSWORD);
  // The refused text is selected: typing replaces it.
  await waitFocus(d, field(AR.gate.fields.password));
  await keys(d, PASSWORD, Key.ENTER);
  // The workspace opens again where it was locked.
  await waitScreen(d, "ready");
  await waitFocus(d, heading(AR.settings.title));
  equal(await d.executeScript("return location.pathname + location.search"), "/settings?tab=general", "the page that was open");
  equal(await d.executeScript("return document.documentElement.dataset.theme"), "dark", "the theme after unlocking");
});

// WCAG contrast of two CSS colours given as rgb()/rgba() texts.
function contrastRatio(a, b) {
  const lum = (text) => {
    const [r, g, bl] = text.match(/[\d.]+/g).slice(0, 3).map((c) => Number(c) / 255)
      .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}
