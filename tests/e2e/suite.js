// End-to-end tests of the real window. run.sh provides the display, a private
// session bus and the environment; this file starts WebKitWebDriver and the
// application instances itself.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, readdirSync, readlinkSync } from "node:fs";
import { createServer } from "node:http";
import net from "node:net";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createHash } from "node:crypto";
import { Builder, Key } from "selenium-webdriver";
import { startTrayHost } from "./tray-host.js";

const BUILD = process.env.QX_BUILD_DIR;
const WORK = process.env.QX_WORK_DIR;
const FAILURES = process.env.QX_FAILURE_DIR;
const QADERLY = join(BUILD, "bin", "qaderly");
const X11 = join(BUILD, "bin", "qx-x11");

// ---------------------------------------------------------------- helpers

const tests = [];
const test = (name, fn) => tests.push({ name, fn, driver: false });
// A test of the instance that WebDriver drives (one session serves them all).
const driverTest = (name, fn) => tests.push({ name, fn, driver: true });
// A test with applications of its own, each on a data folder of its own; fn
// gets a context whose cleanups run after it, whatever happened.
const pageTest = (name, fn) => tests.push({ name, fn, page: true });
// A page test that waits a long time for something: it starts first and runs
// beside the others; its result is reported at the end.
const backgroundTest = (name, fn) => tests.push({ name, fn, page: true, background: true });


function assert(cond, message) {
  if (!cond) throw new Error(message);
}
// JSON with object members in sorted order, so member order never matters.
function canonical(v) {
  if (Array.isArray(v)) return `[${v.map(canonical).join(",")}]`;
  if (v && typeof v === "object")
    return `{${Object.keys(v).sort().map((k) => `${JSON.stringify(k)}:${canonical(v[k])}`).join(",")}}`;
  return JSON.stringify(v);
}
function equal(actual, expected, message) {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}

async function waitFor(what, fn, timeoutMs = 10000, stepMs = 25) {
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

function newDataHome(name) {
  return mkdtempSync(join(WORK, `${name}-`));
}

function run(file, args, { env = {}, timeoutMs = 20000 } = {}) {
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

// An application instance started directly (not through WebDriver).
function launch(dataHome, env = {}) {
  const child = spawn(QADERLY, [], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, stderr })));
  return { child, pid: child.pid, exited, stderr: () => stderr };
}

async function x11(...args) {
  const r = await run(X11, args.map(String), { timeoutMs: 30000 });
  return { code: r.code, out: r.stdout.trim() };
}

async function waitWindow(pid) {
  const r = await x11("wait", pid, 20);
  assert(r.code === 0, `no window for process ${pid}`);
  const [x, y, width, height] = r.out.split(" ").map(Number);
  return { x, y, width, height };
}

async function geometry(pid) {
  const r = await x11("geometry", pid);
  if (r.code !== 0) return null;
  const [x, y, width, height, state] = r.out.split(" ");
  return { x: +x, y: +y, width: +width, height: +height, viewable: state === "viewable" };
}

async function exitsWithin(instance, ms, what) {
  const timeout = new Promise((r) => setTimeout(() => r(null), ms));
  const result = await Promise.race([instance.exited, timeout]);
  assert(result !== null, `${what}: the process did not end within ${ms} ms`);
  return result;
}

// The qaderly processes running on a data folder (WebDriver starts them, so
// their ids are found through /proc).
function pidsFor(dataHome) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== QADERLY) continue;
      const env = readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      if (env.includes(`XDG_DATA_HOME=${dataHome}`)) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours
    }
  }
  return found;
}

// The system's default handler for web, mail and telephone links, as far as the
// application can see: a desktop entry in its XDG_DATA_HOME that writes down
// what it was asked to open.
let openedLog;
function installFakeOpener(home) {
  openedLog = join(home, "opened.log");
  const apps = join(home, "applications");
  mkdirSync(apps, { recursive: true });
  const script = join(home, "fake-opener.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`, { mode: 0o755 });
  writeFileSync(
    join(apps, "qx-fake-opener.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake opener\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(apps, "mimeapps.list"),
    "[Default Applications]\n" +
      ["http", "https", "mailto", "tel"].map((s) => `x-scheme-handler/${s}=qx-fake-opener.desktop\n`).join(""),
  );
}
const opened = () => {
  try {
    return readFileSync(openedLog, "utf8").split("\n").filter(Boolean);
  } catch {
    return [];
  }
};

// ---------------------------------------------------------------- WebDriver

// A WebKitWebDriver whose programs run on the given data folder.
async function startDriverFor(dataHome, extraEnv = {}) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...extraEnv },
    stdio: ["ignore", "ignore", "pipe"],
  });
  const exited = new Promise((r) => child.once("exit", r));
  const url = `http://127.0.0.1:${port}`;
  await waitFor("WebKitWebDriver", async () => (await fetch(`${url}/status`)).ok, 10000, 50);
  return {
    url,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
    },
  };
}

let sessionDriver;

async function startDriver(dataHome) {
  sessionDriver = await startDriverFor(dataHome);
}

async function stopDriver() {
  if (!sessionDriver) return;
  await sessionDriver.stop();
  sessionDriver = undefined;
}

async function newSession(url = sessionDriver.url) {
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
function inPage(driver, body, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     Promise.resolve().then(() => (async (...args) => { ${body} })(...args))
       .then((value) => done({ ok: true, value: value === undefined ? null : value }),
             (error) => done({ ok: false, error: error instanceof Error ? String(error) : error }));`,
    ...args,
  );
}

const invoke = (driver, cmd, args) => inPage(driver, "return window.__SHELL__.invoke(args[0], args[1]);", cmd, args);

let driver;
let sessionHome;
let current = "";

async function screenshotOnFailure(name, d = driver) {
  mkdirSync(FAILURES, { recursive: true });
  const file = join(FAILURES, `${name.replace(/[^a-z0-9]+/gi, "-").toLowerCase()}.png`);
  try {
    if (d) {
      writeFileSync(file, Buffer.from(await d.takeScreenshot(), "base64"));
      return file;
    }
  } catch {
    // fall through to the whole screen
  }
  await run("/usr/bin/import", ["-window", "root", file], { timeoutMs: 10000 });
  return file;
}

// ---------------------------------------------------------------- tests through WebDriver

driverTest("the page loads under its content security policy", async () => {
  // React renders after the bundle ran; wait for it rather than guess.
  await waitFor("the page's first render", () =>
    driver.executeScript("return document.getElementById('root').childElementCount > 0"),
  );
  const state = await driver.executeScript(`return {
    url: location.href,
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    title: document.title,
    rendered: document.getElementById("root") && document.getElementById("root").childElementCount,
    styled: getComputedStyle(document.body).fontFamily,
    scripts: Array.from(document.scripts).map((s) => s.src),
  }`);
  equal(state.url, "tavrilo://localhost/index.html", "start address");
  equal([state.lang, state.dir], ["ar", "rtl"], "document language and direction");
  equal(state.title, "قادرلي", "title");
  assert(state.rendered >= 1, "the script bundle ran (the root has content)");
  assert(/cairo/i.test(state.styled), `the style sheet applies (font ${state.styled})`);
  equal((await driver.getAllWindowHandles()).length, 1, "one window");

  // The policy and the script hash arrive with the page.
  const page = await inPage(
    driver,
    `const r = await fetch("/index.html");
     const js = await fetch(document.scripts[0].src);
     const bytes = new Uint8Array(await js.arrayBuffer());
     return { csp: r.headers.get("content-security-policy"), type: r.headers.get("content-type"),
              jsType: js.headers.get("content-type"), nosniff: js.headers.get("x-content-type-options"),
              js: Array.from(bytes) };`,
  );
  assert(page.ok, `fetching the own files: ${JSON.stringify(page.error)}`);
  const hash = createHash("sha256").update(Buffer.from(page.value.js)).digest("base64");
  equal(
    page.value.csp,
    "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; font-src 'self'; " +
      `connect-src 'self'; object-src 'none'; frame-src 'none'; script-src 'self' 'sha256-${hash}'`,
    "policy",
  );
  equal([page.value.type, page.value.jsType, page.value.nosniff], ["text/html; charset=utf-8", "text/javascript; charset=utf-8", "nosniff"], "types");

  // Inline script and eval are refused; so is any other origin and any frame.
  const blocked = await inPage(
    driver,
    `const s = document.createElement("script");
     s.textContent = "window.__inline = 1";
     document.head.appendChild(s);
     let evalResult;
     try { eval("1"); evalResult = "ran"; } catch (e) { evalResult = e.name; }
     let fetchResult;
     try { await fetch(args[0]); fetchResult = "fetched"; } catch (e) { fetchResult = e.name; }
     return { inline: window.__inline === 1, evalResult, fetchResult };`,
    "http://127.0.0.1:9/",
  );
  assert(blocked.ok, JSON.stringify(blocked.error));
  equal(blocked.value, { inline: false, evalResult: "EvalError", fetchResult: "TypeError" }, "policy in force");
});

driverTest("commands reach the back end and answer through the bridge", async () => {
  equal(await invoke(driver, "app_lock", {}), { ok: true, value: null }, "app_lock resolves with null");
  const tray = await invoke(driver, "settings_tray_available", {});
  assert(tray.ok && typeof tray.value === "boolean", `settings_tray_available answers a boolean: ${JSON.stringify(tray)}`);
  // Unknown commands and argument errors reject with a plain text.
  equal(await invoke(driver, "no_such_command", {}), { ok: false, error: "Command no_such_command not found" }, "unknown");
  const many = await inPage(
    driver,
    `return Promise.all([1,2,3,4,5,6,7,8].map(() => window.__SHELL__.invoke("app_lock", {})));`,
  );
  equal(many, { ok: true, value: [null, null, null, null, null, null, null, null] }, "parallel calls all answer");
});

driverTest("an error of a command arrives as the error object", async () => {
  // Without a vault, unlocking fails with one of the vault's error codes.
  const r = await inPage(
    driver,
    `try {
       await window.__SHELL__.invoke("app_unlock", { password: "not the password" });
       return "resolved";
     } catch (e) {
       return { type: typeof e, keys: e && typeof e === "object" ? Object.keys(e) : null, error: e };
     }`,
  );
  assert(r.ok && r.value !== "resolved", `unlock without a vault must fail: ${JSON.stringify(r)}`);
  equal([r.value.type, r.value.keys], ["object", ["code", "message", "details", "diagnostic"]], "ErrorBody members in order");
  const { code, message, details, diagnostic } = r.value.error;
  assert(/^[A-Z_]+$/.test(code) && typeof message === "string" && message.length > 0, `code and message: ${code} ${message}`);
  equal([details, diagnostic], [null, null], "details and diagnostic");
});

driverTest("refused shell commands are rejected by name and run nothing", async () => {
  for (const cmd of ["plugin:opener|open_url", "plugin:event|emit", "plugin:dialog|open", "plugin:path|resolve_directory"]) {
    const r = await invoke(driver, cmd, { url: "https://example.com", event: "vault-locked" });
    assert(!r.ok && typeof r.error === "string" && r.error.includes(cmd), `${cmd} refused by name: ${JSON.stringify(r)}`);
  }
  // Granted ones run.
  equal(await invoke(driver, "plugin:window|title", {}), { ok: true, value: "قادرلي" }, "plugin:window|title");
});

driverTest("navigation to another origin does nothing", async () => {
  let hits = 0;
  const server = createServer((req, res) => {
    hits++;
    res.end("<h1>not the application</h1>");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const port = server.address().port;
  try {
    await driver.executeScript("window.__marker = 42;");
    const targets = [
      `http://127.0.0.1:${port}/`,
      `http://localhost:${port}/`,
      `http://tavrilo.localhost:${port}/`,
      "https://tavrilo.localhost/index.html",
      "file:///etc/hostname",
      "data:text/html,<h1>x</h1>",
      "tavrilo://elsewhere/index.html",
    ];
    for (const url of targets) {
      await driver.executeScript("location.href = arguments[0];", url);
      // A frame and a new window are refused too.
      await driver.executeScript(
        `const f = document.createElement("iframe"); f.src = arguments[0]; document.body.appendChild(f);
         window.open(arguments[0]);`,
        url,
      );
    }
    // The guard answers each navigation before it starts; give the page a
    // moment to prove it stays, then look.
    await driver.executeScript("location.href = '/still-here';");
    await waitFor("the allowed navigation", async () =>
      (await driver.executeScript("return location.pathname")) === "/still-here",
    );
    await waitFor("the page's bridge after the allowed navigation", () =>
      driver.executeScript("return document.readyState === 'complete' && !!window.__SHELL__"),
    );
    equal(hits, 0, "the local web server was never asked");
    equal((await driver.getAllWindowHandles()).length, 1, "no second window");
  } finally {
    server.close();
  }
});

driverTest("links for the opener go to the default handler, and the window stays", async () => {
  const links = await driver.executeScript(`
    const make = (href, target) => {
      const a = document.createElement("a");
      a.href = href;
      if (target) a.target = target;
      a.textContent = href;
      a.style.cssText = "position: fixed; left: 10px; z-index: 100; font-size: 20px; background: white;";
      a.style.top = (40 + document.querySelectorAll("a.qx-link").length * 40) + "px";
      a.className = "qx-link";
      document.body.appendChild(a);
      return a;
    };
    return [make("https://example.com/blank", "_blank"), make("mailto:office@example.com", "_blank"),
            make("file:///etc/hostname", "_blank"), make("https://example.com/ctrl"),
            make("tel:+20123456789", "_blank")];`);
  const before = await driver.getCurrentUrl();
  await links[0].click();
  await links[1].click();
  await links[2].click();
  await driver.actions().keyDown(Key.CONTROL).click(links[3]).keyUp(Key.CONTROL).perform();
  await links[4].click();
  const got = await waitFor("the default handler", () => opened().length >= 4 && opened());
  equal(
    [...got].sort(),
    ["https://example.com/blank", "https://example.com/ctrl", "mailto:office@example.com", "tel:+20123456789"],
    "opened by the default handler (never file:)",
  );
  equal(await driver.getCurrentUrl(), before, "the window stayed on its page");
  equal((await driver.getAllWindowHandles()).length, 1, "no second window");
  await driver.executeScript("document.querySelectorAll('a.qx-link').forEach((a) => a.remove());");
});

driverTest("a reload on a deep route shows the page", async () => {
  await driver.executeScript("history.pushState({}, '', '/cases/7f1c0f1e-6f0a-4c55-9b3e-1d2d3c4b5a69'); window.__before = 1;");
  await driver.navigate().refresh();
  await waitFor("the page after the reload", () =>
    driver.executeScript(
      "return document.readyState === 'complete' && window.__before === undefined && !!window.__SHELL__ && document.getElementById('root').childElementCount > 0",
    ),
  );
  equal(await driver.executeScript("return location.pathname"), "/cases/7f1c0f1e-6f0a-4c55-9b3e-1d2d3c4b5a69", "route kept");
  // A missing file (with an extension) is a 404, not the page.
  const r = await inPage(driver, "return (await fetch('/assets/missing.js')).status;");
  equal(r, { ok: true, value: 404 }, "missing asset");
});

driverTest("Arabic text is laid out right to left", async () => {
  // The embedded Cairo fonts load from the page's own origin.
  const fonts = await inPage(
    driver,
    `const faces = await document.fonts.load("32px Cairo", "قادرلي abc");
     await document.fonts.ready;
     return faces.map((f) => f.family + ":" + f.status).sort();`,
  );
  equal(fonts, { ok: true, value: ["Cairo:loaded", "Cairo:loaded"] }, "both Cairo faces");
  // The window as the user sees it now (kept for the documentation).
  mkdirSync(join(BUILD, "e2e"), { recursive: true });
  writeFileSync(join(BUILD, "e2e", "window-arabic-rtl.png"), Buffer.from(await driver.takeScreenshot(), "base64"));

  const layout = await driver.executeScript(`
    const p = document.createElement("p");
    p.style.cssText = "position: fixed; top: 32px; left: 0; right: 0; font-size: 32px; margin: 0 32px;";
    p.textContent = "قادرلي: مكتب المحاماة في مكان واحد";
    document.body.prepend(p);
    const range = document.createRange();
    range.selectNodeContents(p);
    const text = range.getBoundingClientRect();
    const box = p.getBoundingClientRect();
    p.remove();
    return { direction: getComputedStyle(document.body).direction, textRight: text.right, boxRight: box.right,
             textLeft: text.left, boxLeft: box.left };`);
  equal(layout.direction, "rtl", "direction");
  assert(Math.abs(layout.textRight - layout.boxRight) < 2, `text starts at the right edge (${JSON.stringify(layout)})`);
  assert(layout.textLeft - layout.boxLeft > 50, "and leaves room on the left");
});

driverTest("keyboard zoom is off", async () => {
  const before = await driver.executeScript(
    "window.__keys = 0; window.addEventListener('keydown', (e) => { if (e.ctrlKey) window.__keys++; }); return [window.innerWidth, window.devicePixelRatio]",
  );
  const body = await driver.findElement({ css: "body" });
  for (const key of ["+", "=", "-", "0"]) await driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
  await driver.actions().keyDown(Key.CONTROL).scroll(10, 10, 0, -300, body).keyUp(Key.CONTROL).perform();
  const after = await driver.executeScript("return [window.innerWidth, window.devicePixelRatio]");
  equal(after, before, "the page's scale");
  assert((await driver.executeScript("return window.__keys")) >= 4, "the keys reached the page");
});

driverTest("a second launch exits 0 and shows the first window", async () => {
  const [pid] = await waitFor("the application's process", () => pidsFor(sessionHome).length === 1 && pidsFor(sessionHome));
  await waitWindow(pid);
  await x11("unmap", pid);
  await waitFor("the window to be hidden", async () => !(await geometry(pid)).viewable);
  const second = await run(QADERLY, [], { env: { XDG_DATA_HOME: sessionHome } });
  equal(second.code, 0, `second launch exit code (stderr: ${second.stderr})`);
  await waitFor("the first window to be shown again", async () => (await geometry(pid)).viewable);
  equal(pidsFor(sessionHome), [pid], "still one instance");
});

driverTest("vault-locked from the tray reaches every listener", async () => {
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

driverTest("the tray's Show item and its secondary activation show the window", async () => {
  const [pid] = pidsFor(sessionHome);
  for (const act of [() => trayHost.click("إظهار"), () => trayHost.secondaryActivate()]) {
    await x11("unmap", pid);
    await waitFor("the window to be hidden", async () => !(await geometry(pid)).viewable);
    await act();
    await waitFor("the window to be shown", async () => (await geometry(pid)).viewable);
  }
});

const PASSWORD = "correct horse battery staple";
const settings = (changes) => ({
  input: { language: "ar", theme: "light", dateFormat: "yyyy-MM-dd", weekStartsOn: 6, lockTimeoutMinutes: 15,
           keepRunningInTray: false, ...changes },
});

driverTest("with a tray host and keep-running-in-tray, closing locks and hides; the tray speaks the settings' language", async () => {
  const [pid] = pidsFor(sessionHome);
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
  equal(pidsFor(sessionHome), [pid], "still running in the tray");

  await trayHost.click("Show Tavrilo");
  await waitFor("the window back", async () => (await geometry(pid)).viewable);

  // Back to the defaults, so the session's end quits the application.
  assert((await invoke(driver, "app_unlock", { password: PASSWORD })).ok, "unlock");
  assert((await invoke(driver, "settings_update", settings({}))).ok, "settings back");
  await waitFor("the tray in Arabic again", async () => (await trayHost.menuLabels())[0] === "إظهار");
});

// ---------------------------------------------------------------- tests of separate launches

// No session bus at all for this one: no tray host can exist, and the lock file
// alone keeps the instance single.
const NO_BUS = { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" };

test("without a session bus one instance still holds; closing without a tray host quits with 0", async () => {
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

test("the window's size and position survive a restart", async () => {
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

test("a start-up failure prints its text and exits 101", async () => {
  const home = newDataHome("broken");
  writeFileSync(join(home, "com.tavrilo.vandi"), "a file where the application folder belongs");
  const r = await run(QADERLY, [], { env: { XDG_DATA_HOME: home } });
  equal(r.code, 101, "exit code");
  assert(
    r.stderr.includes("Failed to setup app: error encountered during setup hook: "),
    `the set-up failure text (stderr: ${r.stderr})`,
  );
});

// ---------------------------------------------------------------- the page's flows, each on its own data folder

// The page's own texts, so the tests find controls by the names a user reads.
const LOCALES = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui", "src", "locales");
const AR = JSON.parse(readFileSync(join(LOCALES, "ar.json"), "utf8"));
const EN = JSON.parse(readFileSync(join(LOCALES, "en.json"), "utf8"));
const DOCS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "docs");
const MIN_PASSWORD = 12;
const counted = (text) => text.replace("{{count}}", String(MIN_PASSWORD));

// Screens worth showing: always kept under build/e2e/screenshots, and copied
// into docs/ when QX_DOCS_SCREENSHOTS=1 (the documentation's pictures).
async function keepScreenshot(d, name) {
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
class PageApp {
  static async start(ctx, name) {
    const app = new PageApp(newDataHome(name));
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
    await this.driver.quit().catch(() => undefined);
    this.driver = undefined;
    await this.open();
  }

  async stop() {
    if (this.driver) await this.driver.quit().catch(() => undefined);
    this.driver = undefined;
    if (this.server) await this.server.stop();
    this.server = undefined;
  }
}

// Page-side lookups: visible elements by the name a user sees or hears.
const PAGE_HELPERS = `
  const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
  const textOf = (el) => {
    const copy = el.cloneNode(true);
    copy.querySelectorAll("[aria-hidden=true], input, select").forEach((n) => n.remove());
    return copy.textContent.replace(/\\s+/g, " ").trim();
  };
  const nameOf = (el) => (el.getAttribute("aria-label") || textOf(el)).trim();
`;

// A button, link or tab by its accessible name.
function control(d, name) {
  return waitFor(`the control "${name}"`, () =>
    d.executeScript(
      `${PAGE_HELPERS}
       return Array.from(document.querySelectorAll("button, a, [role=tab]")).find((el) => visible(el) && nameOf(el) === arguments[0]) || null;`,
      name,
    ),
  );
}

// The form control of the visible label that reads `label` (without its "*").
function field(d, label) {
  return waitFor(`the field "${label}"`, () =>
    d.executeScript(
      `${PAGE_HELPERS}
       const l = Array.from(document.querySelectorAll("label")).find((el) => visible(el) && textOf(el) === arguments[0]);
       return (l && l.control) || null;`,
      label,
    ),
  );
}

async function fill(d, label, text) {
  const el = await field(d, label);
  // Select what is there and type over it, as a user would.
  await el.sendKeys(Key.chord(Key.CONTROL, "a"));
  await el.sendKeys(Key.BACK_SPACE, text);
  return el;
}

async function choose(d, label, optionText) {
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
async function settled(d, el) {
  await waitFor("the layout to settle", async () => {
    const r = await inPage(
      d,
      `const el = args[0];
       await document.fonts.ready;
       const before = JSON.stringify(el.getBoundingClientRect());
       await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
       return before === JSON.stringify(el.getBoundingClientRect());`,
      el,
    );
    return r.ok && r.value;
  });
  return el;
}

const click = async (d, name) => (await settled(d, await control(d, name))).click();

// The message shown under a field (its role=alert), or null.
const fieldError = (d, el) =>
  d.executeScript(
    `const ids = (arguments[0].getAttribute("aria-describedby") || "").split(" ").filter(Boolean);
     const alert = ids.map((id) => document.getElementById(id)).find((n) => n && n.getAttribute("role") === "alert");
     return alert ? alert.textContent.trim() : null;`,
    el,
  );

// The screen shown: a gate's name, "ready" for the application's frame.
const screen = (d) =>
  d.executeScript(`const gate = document.querySelector("main[data-gate]");
    if (gate) return gate.dataset.gate;
    return document.querySelector("nav") ? "ready" : null;`);

const waitScreen = (d, name, ms = 15000) =>
  waitFor(`the screen "${name}"`, async () => (await screen(d)) === name, ms);

// Visible texts with one of the given roles (alerts, status lines).
const said = (d, role = "alert") =>
  d.executeScript(
    `${PAGE_HELPERS} return Array.from(document.querySelectorAll("[role=" + arguments[0] + "]")).filter(visible).map(textOf).filter(Boolean);`,
    role,
  );

const waitSaid = (d, text, role = "alert") =>
  waitFor(`the ${role} "${text}"`, async () => (await said(d, role)).includes(text));

const documentLanguage = (d) =>
  d.executeScript("return [document.documentElement.lang, document.documentElement.dir, getComputedStyle(document.body).direction]");

// Where the brand panel and the card of a gate sit: the panel comes first in
// the reading direction, so it is on the right in Arabic and on the left in English.
const gateLayout = (d) =>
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
async function answerSaveDialog(app, path) {
  const dialog = await x11("dialog", app.pid(), 20);
  assert(dialog.code === 0, "the save dialog did not appear");
  const win = dialog.out;
  for (const step of [["key", "ctrl+a"], ["type", path], ["key", "Return"]]) {
    const r = await x11(step[0], win, step[1]);
    assert(r.code === 0, `typing into the save dialog (${step.join(" ")}): ${r.code}`);
  }
}

async function cancelSaveDialog(app) {
  const dialog = await x11("dialog", app.pid(), 20);
  assert(dialog.code === 0, "the save dialog did not appear");
  assert((await x11("key", dialog.out, "Escape")).code === 0, "pressing Escape in the save dialog");
  await waitFor("the dialog to close", async () => (await x11("dialog", app.pid(), 0)).code !== 0);
}

// The recovery-key file for one key: byte-order mark, CR LF after every line.
function recoveryKeyFileBytes(groupedKey) {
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
const shownKey = async (d) => {
  const sheet = await waitFor("the recovery key on the page", () =>
    d.executeScript(`return document.querySelector('[data-recovery-key-sheet] [role=group][aria-label="' + arguments[0] + '"]')`, AR.gate.fields.recoveryKey),
  );
  // Its lines (four groups each) read as one text.
  return (await sheet.getText()).replace(/\s+/g, " ").trim();
};

// Set-up through the page, up to the workspace. Returns the key it showed
// (and saved to `keyFile` through the save dialog, when given).
async function setUpOnPage(app, { name = "مكتب الاختبار", password = PASSWORD, keyFile } = {}) {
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

async function lockOnPage(d, texts = AR) {
  await click(d, texts.app.lockButton);
  await waitScreen(d, "unlock");
}

async function unlockOnPage(d, password, texts = AR) {
  await fill(d, texts.gate.fields.password, password);
  await click(d, texts.gate.submit.unlock);
}

async function backEndStatus(d) {
  const r = await invoke(d, "app_get_status", {});
  assert(r.ok, `app_get_status: ${JSON.stringify(r)}`);
  return r.value;
}

async function openSettings(d, tab, texts = AR) {
  await click(d, texts.nav.settings);
  await waitFor("the settings page", () => d.executeScript("return location.pathname === '/settings'"));
  if (tab) await click(d, texts.settings.tabs[tab]);
}

// A fresh folder of its own for files the user saves.
const userFolder = (name) => mkdtempSync(join(WORK, `${name}-files-`));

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
// minute, the shortest lock time there is, while the rest of the suite goes on.
backgroundTest("the inactivity lock fires after the lock timeout", async (ctx) => {
  const app = await PageApp.start(ctx, "idle");
  const d = app.driver;
  await setUpOnPage(app);
  await openSettings(d, "security");
  await choose(d, AR.settings.lockTimeout, `1 ${AR.settings.minutes}`);
  await click(d, AR.settings.security.lockSave);
  await waitFor("the lock time stored", async () => {
    const s = await invoke(d, "settings_get", {});
    return s.ok && s.value.lockTimeoutMinutes === 1;
  });
  // The save button's click was the last input.
  const quietFrom = Date.now();
  await waitScreen(d, "unlock", 100000);
  const waited = Date.now() - quietFrom;
  assert(waited >= 59000 && waited < 80000, `locked after ${waited} ms of quiet (one minute expected)`);
  equal((await backEndStatus(d)).unlocked, false, "the back end is locked");
});

// ================================================================ accessibility and the smallest window
// axe-core in the real window, the keyboard alone from set-up to unlock, and
// the gate screens at the minimum window of 760×560, in Arabic and in English.

const AXE_SOURCE = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "node_modules", "axe-core", "axe.min.js"), "utf8");
const WIDE = [1280, 800];
const SMALLEST = [760, 560];

// Sets the window's size and waits until the page has it.
async function windowSize(d, [width, height]) {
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
async function audit(d, what) {
  const [lang] = await documentLanguage(d);
  for (const size of [WIDE, SMALLEST]) {
    await windowSize(d, size);
    equal(await axeFindings(d), [], `axe-core findings on ${what} (${lang}, ${size.join("×")})`);
  }
}

// The same screen in the other language too, through the page's switcher.
async function auditBothLanguages(d, what) {
  await audit(d, what);
  const [lang] = await documentLanguage(d);
  await switchLanguage(d, lang === "ar" ? "en" : "ar");
  await audit(d, what);
  await switchLanguage(d, lang);
}

async function switchLanguage(d, to) {
  await click(d, to === "en" ? "English" : "العربية");
  await waitFor(`the page in ${to}`, async () => (await documentLanguage(d))[0] === to);
}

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

// Where the focus is: a heading by its text, a field by its label, another
// control by its name.
const focused = (d) =>
  d.executeScript(`${PAGE_HELPERS}
    const el = document.activeElement;
    if (!el || el === document.body) return "body";
    const tag = el.tagName.toLowerCase();
    if (/^h[1-6]$/.test(tag)) return tag + ": " + textOf(el);
    if (el.labels && el.labels.length) return "field: " + textOf(el.labels[0]);
    return (el.getAttribute("role") || tag) + ": " + nameOf(el);`);

const waitFocus = (d, want) => waitFor(`the focus on "${want}"`, async () => (await focused(d)) === want, 10000);

async function keys(d, ...sequence) {
  await d.actions().sendKeys(...sequence).perform();
}

async function shiftTab(d) {
  await d.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
}

// Tab (or Shift+Tab) until the focus is on `want`; fails naming where it went.
async function tabTo(d, want, { back = false, max = 40 } = {}) {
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
});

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
});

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
  // The skip link is the first stop and leads to the page's heading.
  await d.executeScript("document.activeElement.blur()");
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

// ================================================================ end of accessibility and the smallest window

// ---------------------------------------------------------------- runner

let trayHost;

async function main() {
  let passed = 0;
  let failed = 0;
  const started = Date.now();
  sessionHome = newDataHome("session");
  installFakeOpener(sessionHome);
  trayHost = await startTrayHost();
  await startDriver(sessionHome);
  try {
    driver = await newSession();
  } catch (e) {
    console.log(`not ok - starting a WebDriver session: ${e.message}`);
    failed++;
  }
  // QX_E2E_ONLY=<regular expression> runs only the tests whose names match.
  const only = process.env.QX_E2E_ONLY ? new RegExp(process.env.QX_E2E_ONLY) : null;
  const chosen = tests.filter((t) => !only || only.test(t.name));
  const runOne = async (t) => {
    const ctx = { driver: undefined, cleanups: [] };
    const t0 = Date.now();
    let error;
    // A test that hangs fails alone instead of stopping the suite.
    const limitMs = t.background ? 150000 : 90000;
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the test did not finish within ${limitMs / 1000} s`)), limitMs);
    });
    try {
      await Promise.race([t.fn(ctx), limit]);
    } catch (e) {
      error = e;
    } finally {
      clearTimeout(timer);
    }
    const shot = error ? await screenshotOnFailure(t.name, t.page ? ctx.driver : driver) : null;
    for (const cleanup of ctx.cleanups.reverse()) await cleanup().catch(() => undefined);
    return { error, shot, ms: Date.now() - t0 };
  };
  const report = (t, { error, shot, ms }) => {
    if (error) {
      console.log(`not ok - ${t.name}\n    ${error.stack || error}\n    screenshot: ${shot}`);
      failed++;
    } else {
      console.log(`ok - ${t.name} (${ms} ms)`);
      passed++;
    }
  };
  const background = chosen.filter((t) => t.background).map((t) => ({ t, running: runOne(t) }));
  for (const t of chosen.filter((t) => !t.background)) {
    current = t.name;
    if (t.driver && !driver) {
      console.log(`not ok - ${t.name} (no WebDriver session)`);
      failed++;
      continue;
    }
    report(t, await runOne(t));
  }
  for (const { t, running } of background) {
    current = t.name;
    report(t, await running);
  }
  current = "";
  if (driver) {
    try {
      await driver.quit();
    } catch {
      // the application may already have gone
    }
  }
  await stopDriver();
  await trayHost.stop();
  console.log(`e2e took ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch(async (e) => {
  console.log(`not ok - the suite itself (${current}): ${e.stack || e}`);
  await stopDriver();
  console.log("0 passed, 1 failed");
  process.exit(1);
});
