// The tray: its menu and title in the settings' language, Lock and Show, and
// closing to the tray, with the suite's own status-notifier host on the private bus.
import {
  assert,
  equal,
  geometry,
  inPage,
  invoke,
  PASSWORD,
  pidsFor,
  sessionTest,
  settings,
  sharedSession,
  waitFor,
  x11,
} from "./helpers.js";

const session = sharedSession("tray", { withTrayHost: true });

sessionTest(session, "vault-locked from the tray reaches every listener", async ({ driver, trayHost }) => {
  // The page subscribes the way the frame does.
  const sub = await inPage(
    driver,
    `window.__locked = [];
     const shell = window.__SHELL__;
     const ids = [];
     for (const name of ["a", "b"]) {
       const handler = shell.transformCallback((event) => window.__locked.push([name, event]));
       ids.push(await shell.invoke("plugin:event|listen", { event: "vault-locked", target: { kind: "Any" }, handler }));
     }
     // A third one subscribes and unsubscribes again.
     const h3 = shell.transformCallback(() => window.__locked.push(["gone", null]));
     const id3 = await shell.invoke("plugin:event|listen", { event: "vault-locked", target: { kind: "Any" }, handler: h3 });
     shell.unregisterCallback(h3);
     await shell.invoke("plugin:event|unlisten", { event: "vault-locked", eventId: id3 });
     return ids;`,
  );
  assert(sub.ok && sub.value.every((id) => typeof id === "number"), `listen gives event ids: ${JSON.stringify(sub)}`);
  await trayHost.waitForItem();
  equal(await invoke(driver, "settings_tray_available", {}), { ok: true, value: true }, "tray available with a host");
  const labels = await trayHost.menuLabels();
  equal(labels, ["إظهار", "قفل الآن", "إنهاء"], "menu texts in Arabic");
  equal(await trayHost.title(), "تافريلو", "the tooltip text is the indicator's title");
  await trayHost.click("قفل الآن");
  const events = await waitFor("the event in the page", async () => {
    const got = await driver.executeScript("return window.__locked");
    return got.length >= 2 && got;
  });
  equal(
    events.map(([name, e]) => [name, e.event, e.payload]).sort(),
    [["a", "vault-locked", null], ["b", "vault-locked", null]],
    "each listener once, payload null",
  );
  assert(events.every(([, e], i) => e.id === sub.value[i] || e.id === sub.value[1 - i]), "event ids match the subscriptions");
});

sessionTest(session, "the tray's Show item and its secondary activation show the window", async ({ home, trayHost }) => {
  const [pid] = pidsFor(home);
  for (const act of [() => trayHost.click("إظهار"), () => trayHost.secondaryActivate()]) {
    await x11("unmap", pid);
    await waitFor("the window to be hidden", async () => !(await geometry(pid)).viewable);
    await act();
    await waitFor("the window to be shown", async () => (await geometry(pid)).viewable);
  }
});

sessionTest(session, "with a tray host and keep-running-in-tray, closing locks and hides; the tray speaks the settings' language", async ({ driver, home, trayHost }) => {
  const [pid] = pidsFor(home);
  const init = await invoke(driver, "app_initialize", { input: { password: PASSWORD, fullName: "مكتب الاختبار", language: "ar" } });
  assert(init.ok, `set-up: ${JSON.stringify(init)}`);
  const update = await invoke(driver, "settings_update", settings({ keepRunningInTray: true, language: "en" }));
  assert(update.ok, `settings: ${JSON.stringify(update)}`);
  await waitFor("the tray in English", async () => (await trayHost.menuLabels())[0] === "Show Tavrilo");
  equal(await trayHost.menuLabels(), ["Show Tavrilo", "Lock now", "Quit"], "menu texts in English");
  equal(await trayHost.title(), "Tavrilo", "title in English");

  await inPage(
    driver,
    `window.__closed = [];
     const handler = window.__SHELL__.transformCallback((e) => window.__closed.push(e.event));
     return window.__SHELL__.invoke("plugin:event|listen", { event: "vault-locked", target: { kind: "Any" }, handler });`,
  );
  await x11("close", pid);
  await waitFor("the window to hide", async () => !(await geometry(pid)).viewable);
  await waitFor("vault-locked in the page", async () => (await driver.executeScript("return window.__closed")).length === 1);
  const status = await invoke(driver, "app_get_status", {});
  assert(status.ok && JSON.stringify(status.value).includes("LOCKED"), `locked: ${JSON.stringify(status)}`);
  equal(pidsFor(home), [pid], "still running in the tray");

  await trayHost.click("Show Tavrilo");
  await waitFor("the window back", async () => (await geometry(pid)).viewable);

  // Back to the defaults, so the session's end quits the application.
  assert((await invoke(driver, "app_unlock", { password: PASSWORD })).ok, "unlock");
  assert((await invoke(driver, "settings_update", settings({}))).ok, "settings back");
  await waitFor("the tray in Arabic again", async () => (await trayHost.menuLabels())[0] === "إظهار");
});
