// End-to-end tests of the real window. run.sh provides the display, a private
// session bus and the environment; this file starts WebKitWebDriver and the
// application instances itself.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, readdirSync, readlinkSync } from "node:fs";
import { createServer } from "node:http";
import net from "node:net";
import { join } from "node:path";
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

let driverProcess;
let driverUrl;

async function startDriver(dataHome, extraEnv = {}) {
  const port = await freePort();
  driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...extraEnv },
    stdio: ["ignore", "ignore", "pipe"],
  });
  driverUrl = `http://127.0.0.1:${port}`;
  await waitFor("WebKitWebDriver", async () => (await fetch(`${driverUrl}/status`)).ok, 10000, 50);
}

async function stopDriver() {
  if (!driverProcess) return;
  const done = new Promise((r) => driverProcess.once("exit", r));
  driverProcess.kill("SIGTERM");
  await done;
  driverProcess = undefined;
}

async function newSession() {
  const caps = {
    browserName: "qaderly",
    "webkitgtk:browserOptions": { binary: QADERLY, args: ["--automation"] },
  };
  const builder = new Builder().usingServer(driverUrl).withCapabilities(caps);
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

async function screenshotOnFailure(name) {
  mkdirSync(FAILURES, { recursive: true });
  const file = join(FAILURES, `${name.replace(/[^a-z0-9]+/gi, "-").toLowerCase()}.png`);
  try {
    if (driver) {
      writeFileSync(file, Buffer.from(await driver.takeScreenshot(), "base64"));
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
  for (const t of tests) {
    current = t.name;
    if (t.driver && !driver) {
      console.log(`not ok - ${t.name} (no WebDriver session)`);
      failed++;
      continue;
    }
    const t0 = Date.now();
    try {
      await t.fn();
      console.log(`ok - ${t.name} (${Date.now() - t0} ms)`);
      passed++;
    } catch (e) {
      const shot = await screenshotOnFailure(t.name);
      console.log(`not ok - ${t.name}\n    ${e.stack || e}\n    screenshot: ${shot}`);
      failed++;
    }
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
