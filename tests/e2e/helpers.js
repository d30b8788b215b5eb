// What every end-to-end test file shares: the programs and folders run.sh
// provides, processes and windows, WebDriver sessions, page-side lookups by
// the names a user reads, the gate's flows, and the test forms themselves
// (each with a time limit, a screenshot when it fails and its cleanups).
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, readdirSync, readlinkSync } from "node:fs";
import net from "node:net";
import { dirname, join } from "node:path";
import { test, after } from "node:test";
import { fileURLToPath } from "node:url";
import { Builder, Key } from "selenium-webdriver";
import { RETRIED } from "./retry.js";
import { startTrayHost } from "./tray-host.js";

export { Key };

export const BUILD = process.env.QX_BUILD_DIR;
export const WORK = process.env.QX_WORK_DIR;
const FAILURES = process.env.QX_FAILURE_DIR;
export const QADERLY = join(BUILD, "bin", "qaderly");
const X11 = join(BUILD, "bin", "qx-x11");

// ---------------------------------------------------------------- checks and waits

export function assert(cond, message) {
  if (!cond) throw new Error(message);
}
// JSON with object members in sorted order, so member order never matters.
function canonical(v) {
  if (Array.isArray(v)) return `[${v.map(canonical).join(",")}]`;
  if (v && typeof v === "object")
    return `{${Object.keys(v).sort().map((k) => `${JSON.stringify(k)}:${canonical(v[k])}`).join(",")}}`;
  return JSON.stringify(v);
}
export function equal(actual, expected, message) {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}

export async function waitFor(what, fn, timeoutMs = 10000, stepMs = 25) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await new Promise((r) => setTimeout(r, stepMs));
  }
}

// Waits for a promise at most `ms`; past that goes on without it. For the
// clean-up steps (quitting a session, a screenshot of a hung window) that must
// never hold the suite.
export function atMost(ms, promise) {
  let timer;
  const late = new Promise((r) => (timer = setTimeout(r, ms)));
  return Promise.race([Promise.resolve(promise).catch(() => undefined), late]).finally(() => clearTimeout(timer));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on("error", reject);
  });
}

export function newDataHome(name) {
  return mkdtempSync(join(WORK, `${name}-`));
}

export function run(file, args, { env = {}, timeoutMs = 20000 } = {}) {
  return new Promise((resolve) => {
    const child = spawn(file, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

// Instances a test started directly and that still run. Whatever a failed test
// left running ends with its file, or the file's process would wait for it.
const launched = new Set();
function stopLaunched() {
  for (const child of launched) child.kill("SIGKILL");
  launched.clear();
}
after(stopLaunched);

// An application instance started directly (not through WebDriver).
export function launch(dataHome, env = {}) {
  const child = spawn(QADERLY, [], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  launched.add(child);
  child.on("exit", () => launched.delete(child));
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, stderr })));
  return { child, pid: child.pid, exited, stderr: () => stderr };
}

export async function x11(...args) {
  const r = await run(X11, args.map(String), { timeoutMs: 30000 });
  return { code: r.code, out: r.stdout.trim() };
}

export async function waitWindow(pid) {
  const r = await x11("wait", pid, 20);
  assert(r.code === 0, `no window for process ${pid}`);
  const [x, y, width, height] = r.out.split(" ").map(Number);
  return { x, y, width, height };
}

export async function geometry(pid) {
  const r = await x11("geometry", pid);
  if (r.code !== 0) return null;
  const [x, y, width, height, state] = r.out.split(" ");
  return { x: +x, y: +y, width: +width, height: +height, viewable: state === "viewable" };
}

export async function exitsWithin(instance, ms, what) {
  const timeout = new Promise((r) => setTimeout(() => r(null), ms));
  const result = await Promise.race([instance.exited, timeout]);
  assert(result !== null, `${what}: the process did not end within ${ms} ms`);
  return result;
}

// The processes for which `mine(id)` holds; one gone meanwhile, or not ours
// to read, is passed over.
function processesWhere(mine) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (mine(entry)) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours
    }
  }
  return found;
}

// The qaderly processes running on a data folder (WebDriver starts them, so
// their ids are found through /proc).
export const pidsFor = (dataHome) =>
  processesWhere(
    (id) =>
      readlinkSync(`/proc/${id}/exe`) === QADERLY &&
      readFileSync(`/proc/${id}/environ`, "utf8").split("\0").includes(`XDG_DATA_HOME=${dataHome}`),
  );

// The page's processes (WebKitWebProcess) a program started.
export const webProcessesOf = (pid) =>
  processesWhere((id) => {
    const stat = readFileSync(`/proc/${id}/stat`, "utf8");
    const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    return parent === pid && readlinkSync(`/proc/${id}/exe`).endsWith("/WebKitWebProcess");
  });

// ---------------------------------------------------------------- WebDriver

// A WebKitWebDriver whose programs run on the given data folder.
async function startDriverFor(dataHome, extraEnv = {}) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...extraEnv },
    // The driver's and the application's own messages go to the suite's log
    // (run.sh shows it when something failed); a pipe nobody read would stop
    // them once full.
    stdio: ["ignore", "ignore", "inherit"],
  });
  const exited = new Promise((r) => child.once("exit", r));
  const url = `http://127.0.0.1:${port}`;
  await waitFor("WebKitWebDriver", async () => (await fetch(`${url}/status`)).ok, 10000, 50);
  return {
    url,
    // The driver, then whatever it started on this folder and left behind.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      if ((await atMost(5000, exited.then(() => true))) !== true) child.kill("SIGKILL");
      await exited;
      for (const pid of pidsFor(dataHome)) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // gone meanwhile
        }
      }
    },
  };
}

async function newSession(url) {
  const caps = {
    browserName: "qaderly",
    "webkitgtk:browserOptions": { binary: QADERLY, args: ["--automation"] },
  };
  const builder = new Builder().usingServer(url).withCapabilities(caps);
  const driver = await builder.build();
  await waitFor("the page and its bridge", () =>
    driver.executeScript("return document.readyState === 'complete' && !!(window.__SHELL__ && window.__SHELL__.isShell)"),
  );
  return driver;
}

// Runs page code that returns a promise; the answer is {ok, value} or {ok:false, error}.
export function inPage(driver, body, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     Promise.resolve().then(() => (async (...args) => { ${body} })(...args))
       .then((value) => done({ ok: true, value: value === undefined ? null : value }),
             (error) => done({ ok: false, error: error instanceof Error ? String(error) : error }));`,
    ...args,
  );
}

// A command a test sends meets the page's own commands at the operation gate:
// while the page is loading a screen the back end answers "OPERATION_BUSY",
// and, as a user would, the test tries again a moment later.
export async function invoke(driver, cmd, args) {
  const until = Date.now() + 10000;
  for (;;) {
    const r = await inPage(driver, "return window.__SHELL__.invoke(args[0], args[1]);", cmd, args);
    if (r.ok || r.error?.code !== "OPERATION_BUSY" || Date.now() > until) return r;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// What the page wrote to its console with console.info (why it locked, say),
// kept from the moment the test first saw the page; nothing when the page or
// its window is gone.
const KEEP_CONSOLE = `if (!window.__qxSaid) {
  window.__qxSaid = [];
  const info = console.info.bind(console);
  console.info = (...parts) => { window.__qxSaid.push(new Date().toISOString() + " " + parts.join(" ")); info(...parts); };
}`;

async function pageSaid(d) {
  if (!d) return [];
  const said = await atMost(5000, d.executeScript("return window.__qxSaid || []"));
  return Array.isArray(said) ? said : [];
}

async function screenshotOnFailure(name, d) {
  mkdirSync(FAILURES, { recursive: true });
  const file = join(FAILURES, `${name.replace(/[^a-z0-9]+/gi, "-").toLowerCase()}.png`);
  try {
    if (d) {
      const shot = await atMost(10000, d.takeScreenshot());
      if (shot) {
        writeFileSync(file, Buffer.from(shot, "base64"));
        return file;
      }
    }
  } catch {
    // fall through to the whole screen
  }
  await run("/usr/bin/import", ["-window", "root", file], { timeoutMs: 10000 });
  return file;
}

// The system's default handler for web, mail and telephone links, as far as the
// application can see: a desktop entry in its XDG_DATA_HOME that writes down
// what it was asked to open. Returns what it was asked so far.
export function installFakeOpener(home, types = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "x-scheme-handler/tel"]) {
  const openedLog = join(home, "opened.log");
  const apps = join(home, "applications");
  mkdirSync(apps, { recursive: true });
  const script = join(home, "fake-opener.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`, { mode: 0o755 });
  writeFileSync(
    join(apps, "qx-fake-opener.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake opener\nExec=${script} %u\nMimeType=${types.map((t) => `${t};`).join("")}\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(apps, "mimeapps.list"),
    "[Default Applications]\n" +
      types.map((t) => `${t}=qx-fake-opener.desktop\n`).join(""),
  );
  return () => {
    try {
      return readFileSync(openedLog, "utf8").split("\n").filter(Boolean);
    } catch {
      return [];
    }
  };
}

// ---------------------------------------------------------------- the forms of a test

// A test that hangs fails alone instead of stopping its file; what failed is
// kept as a screenshot (of the test's window, else of the whole screen); the
// cleanups a test registers run after it, whatever happened.
//
// A test that failed is run once more from the start, on new programs and
// data folders: a loaded machine running several windows at once now and then
// loses one for reasons of its own. A test that passes only on its second try
// still says so, with the first try's error, in its "ok" line (run.js); one
// that fails twice fails.
function defineTest(name, limitMs, body, { retry = true } = {}) {
  const attempt = async (label) => {
    const ctx = { driver: undefined, cleanups: [] };
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the test did not finish within ${limitMs / 1000} s`)), limitMs);
    });
    try {
      await Promise.race([body(ctx), limit]);
    } catch (e) {
      const shot = await screenshotOnFailure(label, ctx.driver);
      const said = await pageSaid(ctx.driver);
      const error = e instanceof Error ? e : new Error(String(e));
      error.stack = `${error.stack || error}\n    screenshot: ${shot}${said.map((line) => `\n    the page said: ${line}`).join("")}`;
      throw error;
    } finally {
      clearTimeout(timer);
      for (const cleanup of ctx.cleanups.reverse()) await atMost(30000, cleanup());
      stopLaunched();
    }
  };
  test(name, async (t) => {
    if (!retry) return attempt(name);
    try {
      await attempt(`${name} (first try)`);
    } catch (first) {
      await attempt(name);
      t.diagnostic(`${RETRIED}${first.stack || first}`);
    }
  });
}

// A test of programs it starts itself: fn() gets nothing and cleans up after itself.
export const launchTest = (name, fn) => defineTest(name, 90000, () => fn());


// A test with applications of its own, each on a data folder of its own; fn
// gets a context whose cleanups run after it. { limitMs } for one that waits long.
export const pageTest = (name, fn, { limitMs = 90000 } = {}) => defineTest(name, limitMs, fn);

// One application that WebDriver drives for all the tests of a file that name
// it (a failed one is not tried again: it would meet what the first try left), on a data folder of its own with the fake default handler for links, and
// the suite's tray host where asked. It starts with the first test that needs
// it (a failed start fails each of them) and ends with the file.
export function sharedSession(name, { withTrayHost = false } = {}) {
  const session = { home: undefined, driver: undefined, trayHost: undefined, opened: () => [] };
  let server;
  let starting;
  session.start = () =>
    (starting ??= (async () => {
      session.home = newDataHome(name);
      session.opened = installFakeOpener(session.home);
      if (withTrayHost) session.trayHost = await startTrayHost();
      server = await startDriverFor(session.home);
      session.driver = await newSession(server.url);
      return session;
    })());
  after(async () => {
    // The application may already have gone, or hang: neither holds the suite.
    if (session.driver) await atMost(15000, session.driver.quit());
    if (server) await server.stop();
    if (session.trayHost) await atMost(10000, session.trayHost.stop());
  });
  return session;
}

// A test of the shared session's application: fn gets the session.
export const sessionTest = (session, name, fn) =>
  defineTest(name, 90000, async (ctx) => {
    await session.start();
    ctx.driver = session.driver;
    await fn(session);
  }, { retry: false });

// ---------------------------------------------------------------- the page's flows

export const PASSWORD = "correct horse battery staple";
export const settings = (changes) => ({
  input: { language: "ar", theme: "light", dateFormat: "yyyy-MM-dd", weekStartsOn: 6, lockTimeoutMinutes: 15,
           keepRunningInTray: false, ...changes },
});

// No session bus at all: no tray host can exist, and the lock file alone keeps
// the instance single.
export const NO_BUS = { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" };

// The page's own texts, so the tests find controls by the names a user reads.
const LOCALES = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui", "src", "locales");
export const AR = JSON.parse(readFileSync(join(LOCALES, "ar.json"), "utf8"));
export const EN = JSON.parse(readFileSync(join(LOCALES, "en.json"), "utf8"));
const DOCS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "docs");
const MIN_PASSWORD = 12;
export const counted = (text) => text.replace("{{count}}", String(MIN_PASSWORD));

// Screens worth showing: always kept under build/e2e/screenshots, and copied
// into docs/ when QX_DOCS_SCREENSHOTS=1 (the documentation's pictures).
export async function keepScreenshot(d, name) {
  // The picture shows the page as drawn: its fonts and images loaded.
  const images = await inPage(
    d,
    `await document.fonts.ready;
     const shown = Array.from(document.images).filter((img) => img.getClientRects().length > 0);
     await Promise.all(shown.map((img) => img.decode().catch(() => undefined)));
     return shown.filter((img) => !(img.complete && img.naturalWidth > 0)).map((img) => img.src);`,
  );
  equal(images, { ok: true, value: [] }, `images that did not load on "${name}"`);
  // What just loaded is drawn at the next frames; the screenshot takes the last one.
  await inPage(d, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;");
  const png = Buffer.from(await d.takeScreenshot(), "base64");
  const dir = join(BUILD, "e2e", "screenshots");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, `${name}.png`), png);
  if (process.env.QX_DOCS_SCREENSHOTS === "1") writeFileSync(join(DOCS, `${name}.png`), png);
}

// One application on its own data folder, with a WebKitWebDriver of its own
// (the driver hands its environment, and so the folder, to the program).
export class PageApp {
  // `prepare(home)` runs before the program starts (a default handler to install, say).
  static async start(ctx, name, prepare = undefined) {
    const app = new PageApp(newDataHome(name));
    if (prepare) prepare(app.home);
    // No session bus: these programs stay out of the suite's tray host, whose
    // items belong to the tests of the tray.
    app.server = await startDriverFor(app.home, NO_BUS);
    ctx.cleanups.push(() => app.stop());
    app.ctx = ctx;
    await app.open();
    return app;
  }

  constructor(home) {
    this.home = home;
  }

  async open() {
    this.driver = await newSession(this.server.url);
    this.ctx.driver = this.driver;
    await this.driver.executeScript(KEEP_CONSOLE);
    await waitFor("the page's first render", () => this.driver.executeScript("return !!document.querySelector('main')"));
  }

  pid() {
    const pids = pidsFor(this.home);
    assert(pids.length === 1, `one application process on ${this.home} (found ${pids.length})`);
    return pids[0];
  }

  // Closes the window as a user does (without a tray that quits the program),
  // then starts the program again on the same folder.
  async restart() {
    const pid = this.pid();
    await x11("close", pid);
    await waitFor("the application to end", () => pidsFor(this.home).length === 0, 15000);
    // The session ended with its program; WebDriver only has to forget it.
    await atMost(15000, this.driver.quit());
    this.driver = undefined;
    await this.open();
  }

  async stop() {
    if (this.driver) await atMost(15000, this.driver.quit());
    this.driver = undefined;
    if (this.server) await this.server.stop();
    this.server = undefined;
  }
}

// Page-side lookups: visible elements by the name a user sees or hears.
export const PAGE_HELPERS = `
  const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
  const textOf = (el) => {
    const copy = el.cloneNode(true);
    copy.querySelectorAll("[aria-hidden=true], input, select").forEach((n) => n.remove());
    return copy.textContent.replace(/\\s+/g, " ").trim();
  };
  const nameOf = (el) => (el.getAttribute("aria-label") || textOf(el)).trim();
`;

// A button, link or tab by its accessible name. When it never comes, the
// error says where the page was and which tab it showed.
export async function control(d, name) {
  try {
    return await waitFor(`the control "${name}"`, () =>
      d.executeScript(
        `${PAGE_HELPERS}
         return Array.from(document.querySelectorAll("button, a, [role=tab]")).find((el) => visible(el) && nameOf(el) === arguments[0]) || null;`,
        name,
      ),
    );
  } catch (e) {
    const where = await d
      .executeScript(`const tab = document.querySelector("main [role=tab][aria-selected=true]");
        return location.pathname + location.search + (tab ? ", tab shown: " + tab.textContent.trim() : "");`)
      .catch(() => "unknown");
    e.message += `; the page was at ${where}`;
    throw e;
  }
}

// The form control of the visible label that reads `label` (without its "*").
export function field(d, label) {
  return waitFor(`the field "${label}"`, () =>
    d.executeScript(
      `${PAGE_HELPERS}
       const l = Array.from(document.querySelectorAll("label")).find((el) => visible(el) && textOf(el) === arguments[0]);
       return (l && l.control) || null;`,
      label,
    ),
  );
}

export async function fill(d, label, text) {
  const el = await field(d, label);
  // Select what is there and type over it, as a user would.
  await el.sendKeys(Key.chord(Key.CONTROL, "a"));
  await el.sendKeys(Key.BACK_SPACE, text);
  return el;
}

export async function choose(d, label, optionText) {
  const select = await settled(d, await field(d, label));
  const options = await select.findElements({ css: "option" });
  for (const option of options) {
    if ((await option.getText()).trim() === optionText) {
      await option.click();
      return;
    }
  }
  throw new Error(`no option "${optionText}" in "${label}"`);
}

// Waits until an element stops moving: fonts that arrive late and panels that
// mount after a switch shift the layout, and a click sent meanwhile lands on
// whatever moved under the pointer.
class StaleControl extends Error {}

export async function settled(d, el) {
  let gone = false;
  await waitFor("the layout to settle", async () => {
    const r = await inPage(
      d,
      `const el = args[0];
       await document.fonts.ready;
       const before = JSON.stringify(el.getBoundingClientRect());
       await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
       return before === JSON.stringify(el.getBoundingClientRect());`,
      el,
    ).catch((e) => {
      // An element no longer in the page never settles: say so at once.
      if (e?.name !== "StaleElementReferenceError") throw e;
      gone = true;
      return { ok: true, value: true };
    });
    return r.ok && r.value;
  });
  if (gone) throw new StaleControl("the control left the page before it settled");
  return el;
}

// ---- the keyboard alone

// Where the focus is: a heading by its text, a field by its label, another
// control by its name.
export const focused = (d) =>
  d.executeScript(`${PAGE_HELPERS}
    const el = document.activeElement;
    if (!el || el === document.body) return "body";
    const tag = el.tagName.toLowerCase();
    if (/^h[1-6]$/.test(tag)) return tag + ": " + textOf(el);
    if (el.labels && el.labels.length) return "field: " + textOf(el.labels[0]);
    return (el.getAttribute("role") || tag) + ": " + nameOf(el);`);

export const waitFocus = (d, want) => waitFor(`the focus on "${want}"`, async () => (await focused(d)) === want, 10000);

export async function keys(d, ...sequence) {
  await d.actions().sendKeys(...sequence).perform();
}

export async function shiftTab(d) {
  await d.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
}

// Tab (or Shift+Tab) until the focus is on `want`; fails naming where it went.
export async function tabTo(d, want, { back = false, max = 40 } = {}) {
  const path = [];
  for (let i = 0; i < max; i++) {
    if (back) await shiftTab(d);
    else await keys(d, Key.TAB);
    const now = await focused(d);
    path.push(now);
    if (now === want) return;
  }
  throw new Error(`${back ? "Shift+Tab" : "Tab"} never reached "${want}": ${path.join(" → ")}`);
}

// A control found by its name may be the last screen's, still drawn while the
// next one's code loads (both have an "add", say); when it leaves the page
// before it settles, the control of that name is looked for again.
export const click = async (d, name) => {
  for (let tries = 1; ; tries++) {
    const el = await control(d, name);
    try {
      return await (await settled(d, el)).click();
    } catch (e) {
      if (tries >= 5 || !(e instanceof StaleControl || e?.name === "StaleElementReferenceError")) throw e;
    }
  }
};

// The message shown under a field (its role=alert), or null.
export const fieldError = (d, el) =>
  d.executeScript(
    `const ids = (arguments[0].getAttribute("aria-describedby") || "").split(" ").filter(Boolean);
     const alert = ids.map((id) => document.getElementById(id)).find((n) => n && n.getAttribute("role") === "alert");
     return alert ? alert.textContent.trim() : null;`,
    el,
  );

// The screen shown: a gate's name, "ready" for the application's frame.
export const screen = (d) =>
  d.executeScript(`const gate = document.querySelector("main[data-gate]");
    if (gate) return gate.dataset.gate;
    return document.querySelector("nav") ? "ready" : null;`);

export const waitScreen = (d, name, ms = 15000) =>
  waitFor(`the screen "${name}"`, async () => (await screen(d)) === name, ms);

// Visible texts with one of the given roles (alerts, status lines).
export const said = (d, role = "alert") =>
  d.executeScript(
    `${PAGE_HELPERS} return Array.from(document.querySelectorAll("[role=" + arguments[0] + "]")).filter(visible).map(textOf).filter(Boolean);`,
    role,
  );

export const waitSaid = (d, text, role = "alert") =>
  waitFor(`the ${role} "${text}"`, async () => (await said(d, role)).includes(text));

export const documentLanguage = (d) =>
  d.executeScript("return [document.documentElement.lang, document.documentElement.dir, getComputedStyle(document.body).direction]");

// Where the brand panel and the card of a gate sit: the panel comes first in
// the reading direction, so it is on the right in Arabic and on the left in English.
export const gateLayout = (d) =>
  d.executeScript(`const aside = document.querySelector("main[data-gate] aside").getBoundingClientRect();
    const h1 = document.querySelector("main[data-gate] h1");
    const card = h1.closest("header").parentElement.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(h1);
    const text = range.getBoundingClientRect();
    const box = h1.getBoundingClientRect();
    return { panelFirst: aside.left > card.left ? "right" : "left", title: h1.textContent,
             titleAt: Math.abs(text.right - box.right) < 2 ? "right" : Math.abs(text.left - box.left) < 2 ? "left" : "middle" };`);

// Answers the native save dialog as a user would: the file name field holds
// the focus; select what it proposes, type the path and press Enter.
export async function answerSaveDialog(app, path) {
  const dialog = await x11("dialog", app.pid(), 20);
  assert(dialog.code === 0, "the save dialog did not appear");
  const win = dialog.out;
  for (const step of [["key", "ctrl+a"], ["type", path], ["key", "Return"]]) {
    const r = await x11(step[0], win, step[1]);
    assert(r.code === 0, `typing into the save dialog (${step.join(" ")}): ${r.code}`);
  }
}

// Answers the GTK open dialog as a user would: Ctrl+L opens its location
// field, the typed path and Return choose the file. Each step goes in once the
// chooser has drawn and is idle, and counts once it has shown the step (the
// field open, the path typed and completed) or closed. On a loaded display the
// chooser can still lose a key: then this throws, and a caller that retries
// closes the dialog (closeOpenDialog) and opens it again. A dialog that never
// appeared is a fault of its own, not worth a retry (its error says so).
export async function answerOpenDialog(app, path) {
  const dialog = await x11("dialog", app.pid(), 20);
  if (dialog.code !== 0) throw Object.assign(new Error("the open dialog did not appear"), { retry: false });
  for (const step of [["key", "ctrl+l"], ["type", path], ["key", "Return"]]) {
    const r = await x11("step", dialog.out, step[0], step[1], 10);
    assert(r.code === 0, `typing into the open dialog (${step.join(" ")}): ${r.code === 3 ? "it showed nothing of it" : r.code}`);
  }
}

// Closes an open dialog of the application, if one is open. Escape in the GTK
// chooser's location field first closes what the field shows (its completion,
// the field itself), so it is pressed until the dialog is gone.
export async function closeOpenDialog(app) {
  for (let press = 1; press <= 4; press++) {
    const open = await x11("dialog", app.pid(), press === 1 ? 1 : 0);
    if (open.code !== 0) return;
    await x11("step", open.out, "key", "Escape", 10);
  }
  assert((await x11("dialog", app.pid(), 0)).code !== 0, "the open dialog did not close on Escape");
}

export async function cancelSaveDialog(app) {
  const dialog = await x11("dialog", app.pid(), 20);
  assert(dialog.code === 0, "the save dialog did not appear");
  assert((await x11("key", dialog.out, "Escape")).code === 0, "pressing Escape in the save dialog");
  await waitFor("the dialog to close", async () => (await x11("dialog", app.pid(), 0)).code !== 0);
}

// The recovery-key file for one key: byte-order mark, CR LF after every line.
export function recoveryKeyFileBytes(groupedKey) {
  const lines = [
    "\u{FEFF}مفتاح استرداد قادرلي",
    "Qaderly recovery key",
    "",
    groupedKey,
    "",
    "يفتح هذا المفتاح ملفاتك إذا نسيت كلمة المرور. احفظ هذا الملف على فلاشة أو اطبعه، وأبعده عن هذا الجهاز وعن ملفات النسخ الاحتياطية.",
    "This key opens your files if you forget your password. Keep it away from this computer and from your backup files.",
  ];
  return Buffer.from(lines.map((l) => `${l}\r\n`).join(""), "utf8");
}

// The key as the recovery-key sheet shows it.
export const shownKey = async (d) => {
  const sheet = await waitFor("the recovery key on the page", () =>
    d.executeScript(`return document.querySelector('[data-recovery-key-sheet] [role=group][aria-label="' + arguments[0] + '"]')`, AR.gate.fields.recoveryKey),
  );
  // Its lines (four groups each) read as one text.
  return (await sheet.getText()).replace(/\s+/g, " ").trim();
};

// Set-up through the page, up to the workspace. Returns the key it showed
// (and saved to `keyFile` through the save dialog, when given).
export async function setUpOnPage(app, { name = "مكتب الاختبار", password = PASSWORD, keyFile } = {}) {
  const d = app.driver;
  await waitScreen(d, "setup");
  await fill(d, AR.gate.fields.fullName, name);
  await fill(d, AR.gate.fields.password, password);
  await fill(d, AR.gate.fields.confirmPassword, password);
  await click(d, AR.gate.submit.setup);
  await waitScreen(d, "recovery-key");
  const key = await shownKey(d);
  if (keyFile) {
    await click(d, AR.gate.recoveryKeySave);
    await answerSaveDialog(app, keyFile);
    await waitSaid(d, AR.gate.recoveryKeySaved, "status");
  }
  await (await settled(d, await field(d, AR.gate.recoveryKeyConfirm))).click();
  await click(d, AR.gate.recoveryKeySavedButton);
  await waitScreen(d, "ready");
  return key;
}

export async function lockOnPage(d, texts = AR) {
  await click(d, texts.app.lockButton);
  await waitScreen(d, "unlock");
}

export async function unlockOnPage(d, password, texts = AR) {
  await fill(d, texts.gate.fields.password, password);
  await click(d, texts.gate.submit.unlock);
}

export async function backEndStatus(d) {
  const r = await invoke(d, "app_get_status", {});
  assert(r.ok, `app_get_status: ${JSON.stringify(r)}`);
  return r.value;
}

// The settings page, and one of its tabs. The tab itself is clicked once the
// page has drawn it: the footer's "about" link has the About tab's name, and
// found while the last screen was still shown, it moved from under the pointer
// as the settings took that screen's place, so the click landed on the footer.
export async function openSettings(d, tab, texts = AR) {
  await click(d, texts.nav.settings);
  await waitFor("the settings page", () => d.executeScript("return location.pathname === '/settings'"));
  if (!tab) return;
  const name = texts.settings.tabs[tab];
  const el = await waitFor(`the settings tab "${name}"`, () =>
    d.executeScript(
      `${PAGE_HELPERS}
       return Array.from(document.querySelectorAll("main [role=tab]")).find((el) => visible(el) && nameOf(el) === arguments[0]) || null;`,
      name,
    ),
  );
  await (await settled(d, el)).click();
  await waitFor(`the settings tab "${name}" shown`, () => d.executeScript("return arguments[0].getAttribute('aria-selected') === 'true'", el));
}

// A fresh folder of its own for files the user saves.
export const userFolder = (name) => mkdtempSync(join(WORK, `${name}-files-`));

// ---- axe-core in the real window, at both sizes and in both languages

const AXE_SOURCE = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "node_modules", "axe-core", "axe.min.js"), "utf8");
export const WIDE = [1280, 800];
export const SMALLEST = [760, 560];

// Sets the window's size and waits until the page has it.
export async function windowSize(d, [width, height]) {
  await d.manage().window().setRect({ width, height });
  await waitFor(`the page at ${width}×${height}`, async () => {
    const got = await d.executeScript("return [window.innerWidth, window.innerHeight]");
    return got[0] === width && got[1] === height;
  });
  // The layout of the new size, then its next frame.
  await inPage(d, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;");
}

// Every axe-core finding on the page as it is (any impact), each with the
// elements it names: the rules axe-core runs by default, and the experimental
// one that a control's name must contain its visible label.
async function axeFindings(d) {
  if (!(await d.executeScript("return typeof window.axe === 'object'"))) await d.executeScript(AXE_SOURCE);
  const r = await inPage(
    d,
    `await document.fonts.ready;
     const rules = { "label-content-name-mismatch": { enabled: true } };
     const result = await window.axe.run(document, { resultTypes: ["violations"], rules });
     return result.violations.map((v) => ({ rule: v.id, impact: v.impact,
       nodes: v.nodes.slice(0, 4).map((n) => n.target.join(" ") + ": " + n.failureSummary.replace(/\\s+/g, " ")) }));`,
  );
  assert(r.ok, `axe-core did not run: ${JSON.stringify(r.error)}`);
  return r.value;
}

// The screen shown, checked at both sizes in the interface's language.
export async function audit(d, what) {
  const [lang] = await documentLanguage(d);
  for (const size of [WIDE, SMALLEST]) {
    await windowSize(d, size);
    equal(await axeFindings(d), [], `axe-core findings on ${what} (${lang}, ${size.join("×")})`);
  }
}

// The same screen in the other language too, through the page's switcher.
export async function auditBothLanguages(d, what) {
  await audit(d, what);
  const [lang] = await documentLanguage(d);
  await switchLanguage(d, lang === "ar" ? "en" : "ar");
  await audit(d, what);
  await switchLanguage(d, lang);
}

// The page changes language at once and, with the vault open, stores the
// choice behind it, waiting for the operation gate when another command holds
// it. On a gate screen there are no settings to read yet.
export async function switchLanguage(d, to) {
  await click(d, to === "en" ? "English" : "العربية");
  await waitFor(`the page in ${to}`, async () => (await documentLanguage(d))[0] === to);
  const stored = async () => {
    const settings = await invoke(d, "settings_get", {});
    return !settings.ok || settings.value.language === to;
  };
  await waitFor(`${to} stored`, stored, 15000, 200);
  equal((await documentLanguage(d))[0], to, "the page stays in the language stored");
}
