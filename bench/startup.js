// Time from process start to the page's first contentful paint, and memory once
// idle, for the application and for a bare WebKitGTK window with the same page.
// Both are started and read the same way: by WebKitWebDriver, in automation mode.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, readdirSync, readlinkSync } from "node:fs";
import net from "node:net";
import { join } from "node:path";

const require = createRequire(new URL("../tests/e2e/package.json", import.meta.url));
const { Builder } = require("selenium-webdriver");

const BUILD = process.env.QX_BUILD_DIR;
const RUNS = Number(process.argv[2] || 7);
const subjects = {
  qaderly: { browser: "qaderly", binary: join(BUILD, "bin", "qaderly"), args: ["--automation"] },
  bare: { browser: "bare", binary: join(BUILD, "bin", "qx-bench-bare"), args: [process.env.QX_DIST, "--automation"] },
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const freePort = () =>
  new Promise((resolve) => {
    const s = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

function processOf(binary) {
  for (const e of readdirSync("/proc").filter((x) => /^\d+$/.test(x))) {
    try {
      if (readlinkSync(`/proc/${e}/exe`) === binary) return Number(e);
    } catch {}
  }
  return 0;
}

// The process's start as epoch milliseconds (clock ticks since boot, 100 per second).
function startEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const ticks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - uptime * 1000 + ticks * 10;
}

const kib = (file, key) => {
  const m = readFileSync(file, "utf8").match(new RegExp(`^${key}:\\s+(\\d+) kB`, "m"));
  return m ? Number(m[1]) : 0;
};
function children(pid) {
  return readdirSync("/proc")
    .filter((x) => /^\d+$/.test(x))
    .filter((x) => {
      try {
        const s = readFileSync(`/proc/${x}/stat`, "utf8");
        return Number(s.slice(s.lastIndexOf(")") + 2).split(" ")[1]) === pid;
      } catch {
        return false;
      }
    })
    .map(Number);
}
// Resident memory of the program's own process, and the proportional share of
// it with its web and network processes (shared libraries counted once).
function memory(pid) {
  const all = [pid, ...children(pid)];
  return {
    rssKiB: kib(`/proc/${pid}/status`, "VmRSS"),
    pssTotalKiB: all.reduce((sum, p) => sum + kib(`/proc/${p}/smaps_rollup`, "Pss"), 0),
  };
}

async function measure(name) {
  const { browser, binary, args } = subjects[name];
  const port = await freePort();
  const home = mkdtempSync(join(process.env.QX_WORK_DIR, `${name}-`));
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { env: { ...process.env, XDG_DATA_HOME: home }, stdio: "ignore" });
  for (let i = 0; i < 200; i++) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) break;
    } catch {}
    await sleep(25);
  }
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({ browserName: browser, "webkitgtk:browserOptions": { binary, args } })
    .build();
  const pid = processOf(binary);
  const started = startEpochMs(pid);
  const paint = await driver.executeAsyncScript(`
    const done = arguments[0];
    const pick = (list) => list.find((e) => e.name === "first-contentful-paint") || list.find((e) => e.name === "first-paint");
    const now = pick(performance.getEntriesByType("paint"));
    if (now) return done(performance.timeOrigin + now.startTime);
    new PerformanceObserver((l, o) => { const e = pick(l.getEntries()); if (e) { o.disconnect(); done(performance.timeOrigin + e.startTime); } })
      .observe({ type: "paint", buffered: true });`);
  await sleep(3000); // idle
  const mem = memory(pid);
  try {
    await driver.quit();
  } catch {}
  driverProcess.kill();
  await sleep(200);
  return { firstPaintMs: paint - started, ...mem };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = { qaderly: [], bare: [] };
for (let i = 0; i < RUNS; i++) for (const name of ["bare", "qaderly"]) results[name].push(await measure(name));

const summary = {};
for (const [name, runs] of Object.entries(results))
  summary[name] = {
    firstPaintMs: median(runs.map((r) => r.firstPaintMs)),
    rssMiB: median(runs.map((r) => r.rssKiB)) / 1024,
    pssTotalMiB: median(runs.map((r) => r.pssTotalKiB)) / 1024,
  };
const f = (x) => x.toFixed(1);
console.log(`median of ${RUNS} runs        qaderly     bare WebKitGTK   ratio`);
console.log(`start to first paint (ms)  ${f(summary.qaderly.firstPaintMs).padStart(8)}   ${f(summary.bare.firstPaintMs).padStart(12)}   ${(summary.qaderly.firstPaintMs / summary.bare.firstPaintMs).toFixed(2)}`);
console.log(`resident, own process (MiB)${f(summary.qaderly.rssMiB).padStart(8)}   ${f(summary.bare.rssMiB).padStart(12)}   ${(summary.qaderly.rssMiB / summary.bare.rssMiB).toFixed(2)}`);
console.log(`proportional, with web processes (MiB)${f(summary.qaderly.pssTotalMiB).padStart(6)}   ${f(summary.bare.pssTotalMiB).padStart(6)}   ${(summary.qaderly.pssTotalMiB / summary.bare.pssTotalMiB).toFixed(2)}`);
process.exit(0);
