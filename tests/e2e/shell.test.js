// The desktop shell around the page: the page under its policy, the command
// bridge, the navigation guard, the opener, reloads, right-to-left text,
// keyboard zoom and the single instance, all on one application that WebDriver drives.
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import {
  assert,
  BUILD,
  equal,
  geometry,
  inPage,
  invoke,
  Key,
  pidsFor,
  QADERLY,
  run,
  sessionTest,
  sharedSession,
  waitFor,
  waitWindow,
  x11,
} from "./helpers.js";

const session = sharedSession("session");

sessionTest(session, "the page loads under its content security policy", async ({ driver }) => {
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

  // The policy and the hashes of the embedded scripts arrive with the page: the
  // entry and every chunk the screens load on demand, as the build embedded them.
  const embedded = [...readFileSync(join(BUILD, "generated", "web_assets.cpp"), "utf8").matchAll(/\{"(\/assets\/[^"]+\.js)"/g)].map((m) => m[1]);
  assert(embedded.length > 1, `the screens' chunks are embedded beside the entry: ${embedded}`);
  const page = await inPage(
    driver,
    `const r = await fetch("/index.html");
     const js = await fetch(document.scripts[0].src);
     const scripts = [];
     for (const path of args[0]) scripts.push(Array.from(new Uint8Array(await (await fetch(path)).arrayBuffer())));
     return { csp: r.headers.get("content-security-policy"), type: r.headers.get("content-type"),
              entry: new URL(document.scripts[0].src).pathname,
              jsType: js.headers.get("content-type"), nosniff: js.headers.get("x-content-type-options"),
              scripts };`,
    embedded,
  );
  assert(page.ok, `fetching the own files: ${JSON.stringify(page.error)}`);
  assert(embedded.includes(page.value.entry), `the entry ${page.value.entry} is one of the embedded scripts`);
  const hashes = page.value.scripts.map((bytes) => `'sha256-${createHash("sha256").update(Buffer.from(bytes)).digest("base64")}'`);
  equal(
    page.value.csp,
    "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; font-src 'self'; " +
      `connect-src 'self'; object-src 'none'; frame-src 'none'; script-src 'self' ${hashes.join(" ")}`,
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

  // The chunks the screens load on demand run under the same policy.
  const chunks = await inPage(
    driver,
    `const refused = [];
     document.addEventListener("securitypolicyviolation", (e) => refused.push(e.blockedURI + " " + e.violatedDirective));
     for (const path of args[0]) await import(path);
     return refused;`,
    embedded.filter((path) => path !== page.value.entry),
  );
  equal(chunks, { ok: true, value: [] }, "every chunk loads and runs under the policy");
});

sessionTest(session, "commands reach the back end and answer through the bridge", async ({ driver }) => {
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

sessionTest(session, "an error of a command arrives as the error object", async ({ driver }) => {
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

sessionTest(session, "refused shell commands are rejected by name and run nothing", async ({ driver }) => {
  for (const cmd of ["plugin:opener|open_url", "plugin:event|emit", "plugin:dialog|open", "plugin:path|resolve_directory"]) {
    const r = await invoke(driver, cmd, { url: "https://example.com", event: "vault-locked" });
    assert(!r.ok && typeof r.error === "string" && r.error.includes(cmd), `${cmd} refused by name: ${JSON.stringify(r)}`);
  }
  // Granted ones run.
  equal(await invoke(driver, "plugin:window|title", {}), { ok: true, value: "قادرلي" }, "plugin:window|title");
});

sessionTest(session, "navigation to another origin does nothing", async ({ driver }) => {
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

sessionTest(session, "links for the opener go to the default handler, and the window stays", async ({ driver, opened }) => {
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

sessionTest(session, "a reload on a deep route shows the page", async ({ driver }) => {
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

sessionTest(session, "Arabic text is laid out right to left", async ({ driver }) => {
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

sessionTest(session, "keyboard zoom is off", async ({ driver }) => {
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

sessionTest(session, "a second launch exits 0 and shows the first window", async ({ home }) => {
  const [pid] = await waitFor("the application's process", () => pidsFor(home).length === 1 && pidsFor(home));
  await waitWindow(pid);
  await x11("unmap", pid);
  await waitFor("the window to be hidden", async () => !(await geometry(pid)).viewable);
  const second = await run(QADERLY, [], { env: { XDG_DATA_HOME: home } });
  equal(second.code, 0, `second launch exit code (stderr: ${second.stderr})`);
  await waitFor("the first window to be shown again", async () => (await geometry(pid)).viewable);
  equal(pidsFor(home), [pid], "still one instance");
});
