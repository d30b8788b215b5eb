// The inactivity lock, in a file of its own because run.js runs it beside the
// others (its test mostly waits).
import {
  AR,
  assert,
  backEndStatus,
  choose,
  click,
  equal,
  invoke,
  openSettings,
  PageApp,
  pageTest,
  setUpOnPage,
  waitFor,
  waitScreen,
} from "./helpers.js";

// Runs beside the other tests: the application is left alone for its one
// minute, the shortest lock time there is, while the rest of the suite goes on.
pageTest("the inactivity lock fires after the lock timeout", async (ctx) => {
  const app = await PageApp.start(ctx, "idle");
  const d = app.driver;
  await setUpOnPage(app);
  await openSettings(d, "security");
  await choose(d, AR.settings.lockTimeout, `1 ${AR.settings.minutes}`);
  // The save button's click is the last input: the quiet is counted from just
  // before it, so neither the click's round trip nor the wait for the stored
  // setting below (seconds on a loaded machine) shortens the minute measured.
  const quietFrom = Date.now();
  await click(d, AR.settings.security.lockSave);
  await waitFor("the lock time stored", async () => {
    const s = await invoke(d, "settings_get", {});
    return s.ok && s.value.lockTimeoutMinutes === 1;
  });
  await waitScreen(d, "unlock", 100000);
  const waited = Date.now() - quietFrom;
  assert(waited >= 59000 && waited < 80000, `locked after ${waited} ms of quiet (one minute expected)`);
  equal((await backEndStatus(d)).unlocked, false, "the back end is locked");
}, { limitMs: 150000 });
