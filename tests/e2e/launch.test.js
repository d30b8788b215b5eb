// Programs started directly, each on a data folder of its own: the single
// instance without a session bus, the window's state across restarts, a
// start-up failure.
import { writeFileSync, readFileSync } from "node:fs";
import { join } from "node:path";
import {
  assert,
  equal,
  exitsWithin,
  geometry,
  launch,
  launchTest,
  newDataHome,
  NO_BUS,
  pidsFor,
  QADERLY,
  run,
  waitFor,
  waitWindow,
  webProcessesOf,
  x11,
} from "./helpers.js";

launchTest("without a session bus one instance still holds; closing without a tray host quits with 0", async () => {
  const home = newDataHome("close");
  const app = launch(home, NO_BUS);
  await waitWindow(app.pid);
  await x11("unmap", app.pid);
  await waitFor("the window to be hidden", async () => !(await geometry(app.pid)).viewable);
  const second = await run(QADERLY, [], { env: { XDG_DATA_HOME: home, ...NO_BUS } });
  equal(second.code, 0, `second launch without a bus (stderr: ${second.stderr})`);
  await waitFor("the first window to be shown again", async () => (await geometry(app.pid)).viewable);
  equal(pidsFor(home), [app.pid], "still one instance");
  await x11("close", app.pid);
  const r = await exitsWithin(app, 10000, "close");
  equal([r.code, r.signal], [0, null], `exit (stderr: ${r.stderr})`);
});

launchTest("the window's size and position survive a restart", async () => {
  const home = newDataHome("size");
  const first = launch(home);
  const initial = await waitWindow(first.pid);
  equal([initial.width, initial.height], [1100, 720], "first start at the default size");
  await x11("resize", first.pid, 900, 640);
  await x11("move", first.pid, 120, 60);
  await waitFor("the new size and place", async () => {
    const g = await geometry(first.pid);
    return g.width === 900 && g.x === 120 && g.y === 60;
  });
  await x11("close", first.pid);
  equal((await exitsWithin(first, 10000, "first run")).code, 0, "first run exit code");
  const saved = JSON.parse(readFileSync(join(home, "com.tavrilo.vandi", ".window-state.json"), "utf8"));
  equal([saved.main.width, saved.main.height, saved.main.x, saved.main.y, "visible" in saved.main], [900, 640, 120, 60, false], "saved state");

  const second = launch(home);
  const restored = await waitWindow(second.pid);
  equal([restored.width, restored.height, restored.x, restored.y], [900, 640, 120, 60], "restored size and place");
  // The minimum size holds.
  await x11("resize", second.pid, 300, 200);
  await waitFor("the minimum size", async () => {
    const g = await geometry(second.pid);
    return g.width >= 760 && g.height >= 560 && g;
  });
  await x11("close", second.pid);
  equal((await exitsWithin(second, 10000, "second run")).code, 0, "second run exit code");
});

launchTest("a start-up failure prints its text and exits 101", async () => {
  const home = newDataHome("broken");
  writeFileSync(join(home, "com.tavrilo.vandi"), "a file where the application folder belongs");
  const r = await run(QADERLY, [], { env: { XDG_DATA_HOME: home } });
  equal(r.code, 101, "exit code");
  assert(
    r.stderr.includes("Failed to setup app: error encountered during setup hook: "),
    `the set-up failure text (stderr: ${r.stderr})`,
  );
});

// WebKit leaves the window showing a dead page when the page's process ends;
// the shell loads the page again, but not in a loop.
launchTest("a page whose process ended is loaded again, once within seconds", async () => {
  const home = newDataHome("page-process");
  const app = launch(home, NO_BUS);
  await waitWindow(app.pid);
  // A page process ended before it finished starting takes WebKit down with
  // it; each one here is given a moment to settle first.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 1500));
  const [first] = await waitFor("the page's process", () => webProcessesOf(app.pid).length === 1 && webProcessesOf(app.pid));
  await settle();
  process.kill(first, "SIGKILL");
  const [second] = await waitFor("the page in a new process", () => {
    const now = webProcessesOf(app.pid).filter((p) => p !== first);
    return now.length === 1 && now;
  });
  await settle();
  // Ended again within seconds: the page is not started a third time.
  process.kill(second, "SIGKILL");
  await waitFor("the second process gone", () => !webProcessesOf(app.pid).includes(second));
  // The shell decides at the end itself, and says so: no page can start after that line.
  await waitFor("the shell's choice not to load the page again", () => app.stderr().includes("not loading it again"));
  equal(webProcessesOf(app.pid), [], "no page started after a second end within seconds");
  assert(app.stderr().includes("qaderly: the page's process crashed"), `the end is said (stderr: ${app.stderr()})`);
  await x11("close", app.pid);
  equal((await exitsWithin(app, 10000, "close")).code, 0, "the program itself ran on and quits with 0");
});
