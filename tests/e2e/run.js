// Runs the end-to-end test files with node:test and reports in the suite's own
// form: "ok - NAME (N ms)" or "not ok - NAME" with the error, then
// "N passed, N failed" alone on the last line, which CI reads.
//
//   node run.js [FILE|AREA ...]    only these files (gate, gate.test.js, ...)
//   QX_E2E_ONLY=REGEX node run.js  only the tests whose names match
//   QX_E2E_WORKERS=N               how many workers (default: one per three cores, at most three)
//   QX_E2E_LIMIT_S=S               the whole run's time limit (default 1200)
//
// The files are shared out among workers. Each worker has an X display and a
// session bus of its own, so its windows, its tray host and the application's
// D-Bus name are its own; within a worker the files run one after another, and
// a file whose tests mostly wait runs beside them. A worker's lines are printed
// whole when it ends. A run that passes its time limit is stopped: what each
// worker reported is printed, with the files it had not finished.
import { spawn } from "node:child_process";
import { readdirSync } from "node:fs";
import os from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { run } from "node:test";
import { fileURLToPath } from "node:url";
import { RETRIED } from "./retry.js";

const here = dirname(fileURLToPath(import.meta.url));
// The inactivity lock waits its one minute with the application left alone, on
// a data folder of its own and off the session bus.
const BESIDE = new Set(["idle-lock.test.js"]);
// About how many seconds each file takes on a quiet machine, so the workers get
// even shares (a file not listed counts as ten). The one run beside the others
// counts for little: it mostly waits.
const COST = {
  "accessibility.test.js": 37, "records.test.js": 37, "schedule.test.js": 31, "deletion.test.js": 26,
  "backups.test.js": 21, "gate.test.js": 16, "documents.test.js": 16, "settings.test.js": 11,
  "finances.test.js": 8, "export.test.js": 6, "backup.test.js": 5, "support-bundle.test.js": 5,
  "shell.test.js": 3, "tray.test.js": 2, "launch.test.js": 2, "idle-lock.test.js": 5,
};

function chosenFiles(args) {
  const all = readdirSync(here).filter((f) => f.endsWith(".test.js")).sort();
  if (!args.length) return all.map((f) => join(here, f));
  return args.map((a) => {
    const name = basename(a).endsWith(".test.js") ? basename(a) : `${basename(a)}.test.js`;
    if (!all.includes(name)) throw new Error(`no test file ${name} (there are: ${all.join(", ")})`);
    return resolve(here, name);
  });
}

function indent(text) {
  return String(text).replace(/^/gm, "    ");
}

// ---------------------------------------------------------------- a worker

// The result lines of a run of files; stderr is the log that run.sh shows only
// when something failed.
async function collect(stream, { live }) {
  const lines = [];
  const counts = { passed: 0, failed: 0 };
  const say = (line) => (live ? console.log(line) : lines.push(line));
  // A passed test's line waits for what follows it: a retried test's first
  // error arrives as a diagnostic just after its result.
  let passed;
  const sayPassed = () => {
    if (!passed) return;
    const { name, ms, retried } = passed;
    say(retried ? `ok - ${name} (${ms} ms, ${RETRIED.trim()})\n${indent(retried)}` : `ok - ${name} (${ms} ms)`);
    passed = undefined;
  };
  for await (const { type, data } of stream) {
    // The files write nothing of their own; what reaches their output comes
    // from the programs they start, and belongs in the log with the rest.
    if (type === "test:stderr" || type === "test:stdout") process.stderr.write(data.message);
    if (type === "test:diagnostic" && passed && data.message.startsWith(RETRIED)) {
      passed.retried = data.message.slice(RETRIED.length);
      continue;
    }
    // Only the tests themselves count: not hooks, not ones a name pattern left out.
    if ((type !== "test:pass" && type !== "test:fail") || data.nesting !== 0 || data.skip || data.todo) continue;
    sayPassed();
    if (type === "test:pass") {
      counts.passed++;
      passed = { name: data.name, ms: Math.round(data.details.duration_ms) };
    } else {
      counts.failed++;
      const error = data.details.error;
      const cause = error?.cause ?? error;
      say(`not ok - ${data.name}\n${indent(cause?.stack ?? cause?.message ?? cause)}`);
    }
  }
  sayPassed();
  return { lines, counts };
}

// Runs its files on the display and session bus it was started with. Before
// each file it names the file on a line of its own ("# file NAME"), so the
// coordinator knows what a stopped worker had left.
async function worker(files) {
  const only = process.env.QX_E2E_ONLY ? [new RegExp(process.env.QX_E2E_ONLY)] : undefined;
  const options = { concurrency: 1, testNamePatterns: only };
  const beside = files.filter((f) => BESIDE.has(basename(f)));
  const inTurn = files.filter((f) => !BESIDE.has(basename(f)));
  const inTurnRun = (async () => {
    const counts = { passed: 0, failed: 0 };
    for (const file of inTurn) {
      console.log(`# file ${basename(file)}`);
      const r = await collect(run({ ...options, files: [file] }), { live: true });
      counts.passed += r.counts.passed;
      counts.failed += r.counts.failed;
    }
    return { lines: [], counts };
  })();
  const results = await Promise.all([
    inTurnRun,
    // Reported at the end, so the other files' lines stay together.
    beside.length ? collect(run({ ...options, files: beside }), { live: false }) : { lines: [], counts: { passed: 0, failed: 0 } },
  ]);
  for (const line of results[1].lines) console.log(line);
  const passed = results[0].counts.passed + results[1].counts.passed;
  const failed = results[0].counts.failed + results[1].counts.failed;
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

// ---------------------------------------------------------------- the coordinator

// Shares the files out, heaviest first, each to the worker with the least so far.
export function shareOut(files, count) {
  const shares = Array.from({ length: count }, () => ({ files: [], cost: 0 }));
  const cost = (f) => COST[basename(f)] ?? 10;
  for (const file of [...files].sort((a, b) => cost(b) - cost(a) || a.localeCompare(b))) {
    const least = shares.reduce((a, b) => (b.cost < a.cost ? b : a));
    least.files.push(file);
    least.cost += cost(file);
  }
  // Within a worker the files keep their names' order, as a run of one worker always had.
  return shares.filter((s) => s.files.length).map((s) => s.files.sort());
}

// An Xvfb display of its own; Xvfb picks a free number and writes it to fd 3.
function startDisplay() {
  return new Promise((resolveDisplay, reject) => {
    const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    let text = "";
    const timer = setTimeout(() => reject(new Error("Xvfb did not start within 15 s")), 15000);
    child.stdio[3].on("data", (d) => {
      text += d;
      if (!text.includes("\n")) return;
      clearTimeout(timer);
      resolveDisplay({ display: `:${text.trim()}`, stop: () => child.kill("SIGKILL") });
    });
    child.once("exit", (code) => reject(new Error(`Xvfb ended at start (${code})`)));
  });
}

// One worker: a session bus of its own on the given display. Its output is kept
// and printed whole when it ends; its stderr joins the suite's log.
function startWorker(files, display) {
  const child = spawn("dbus-run-session", ["--", process.execPath, fileURLToPath(import.meta.url), "--worker", ...files], {
    env: { ...process.env, DISPLAY: display },
    stdio: ["ignore", "pipe", "inherit"],
    detached: true, // its own process group, so a stopped run ends all it started
  });
  const w = { files, child, output: "", done: false };
  child.stdout.on("data", (d) => (w.output += d));
  w.exited = new Promise((r) => child.once("exit", (code, signal) => r({ code, signal })));
  w.exited.then(() => (w.done = true));
  return w;
}

// What a worker printed that is not its own (a service its session bus started
// writes there too) goes to the log.
const OWN_LINE = /^(ok - |not ok - |    |# file |\d+ passed, \d+ failed$)/;

function report(w, { stoppedAfterS } = {}) {
  const all = w.output.split("\n").filter((l) => l !== "");
  for (const l of all) if (!OWN_LINE.test(l)) process.stderr.write(`${l}\n`);
  const lines = all.filter((l) => OWN_LINE.test(l));
  const last = lines.at(-1) ?? "";
  const m = /^(\d+) passed, (\d+) failed$/.exec(last);
  const shown = lines.filter((l) => !l.startsWith("# file ") && l !== last);
  for (const l of m ? shown : lines.filter((l) => !l.startsWith("# file "))) console.log(l);
  const retried = lines.filter((l) => l.startsWith("ok - ") && l.includes(RETRIED.trim())).length;
  if (m) return { passed: +m[1], failed: +m[2], retried };
  const started = lines.filter((l) => l.startsWith("# file ")).map((l) => l.slice(7));
  const current = started.at(-1);
  const left = w.files.map((f) => basename(f)).filter((f) => !started.includes(f) || f === current);
  const why = stoppedAfterS !== undefined ? `was stopped after ${stoppedAfterS} s` : "ended without its result";
  console.log(`not ok - the worker of ${w.files.map((f) => basename(f)).join(", ")} ${why}; not finished: ${left.join(", ")}`);
  return { passed: 0, failed: 1, retried };
}

async function main() {
  const started = Date.now();
  const files = chosenFiles(process.argv.slice(2));
  const wanted = Number(process.env.QX_E2E_WORKERS) || Math.min(3, Math.max(1, Math.floor((os.availableParallelism() + 1) / 3)));
  const shares = shareOut(files, Math.min(wanted, files.length));
  const limitS = Number(process.env.QX_E2E_LIMIT_S) || 1200;
  const displays = [{ display: process.env.DISPLAY, stop: () => undefined }];
  const workers = [];
  try {
    while (displays.length < shares.length) displays.push(await startDisplay());
    shares.forEach((share, i) => workers.push(startWorker(share, displays[i].display)));
    let timer;
    const outOfTime = new Promise((r) => (timer = setTimeout(() => r(true), limitS * 1000)));
    const finished = Promise.all(workers.map((w) => w.exited)).then(() => false);
    const stopped = await Promise.race([finished, outOfTime]);
    clearTimeout(timer);
    if (stopped) {
      for (const w of workers) w.stopped = !w.done;
      for (const w of workers) if (w.stopped) killGroup(w.child);
      await Promise.race([Promise.all(workers.map((w) => w.exited)), new Promise((r) => setTimeout(r, 10000))]);
    }
    const totals = { passed: 0, failed: 0, retried: 0 };
    for (const w of workers) {
      const r = report(w, w.stopped ? { stoppedAfterS: limitS } : {});
      totals.passed += r.passed;
      totals.failed += r.failed;
      totals.retried += r.retried;
    }
    if (totals.retried) console.log(`# ${totals.retried} of the tests that passed did so only on their second try (above, with their first error)`);
    console.log(`e2e took ${((Date.now() - started) / 1000).toFixed(1)} s with ${workers.length} worker(s)`);
    console.log(`${totals.passed} passed, ${totals.failed} failed`);
    process.exitCode = totals.failed ? 1 : 0;
  } finally {
    for (const w of workers) if (!w.done) killGroup(w.child);
    for (const d of displays) d.stop();
  }
}

function killGroup(child) {
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {
    // already gone
  }
}

const isMain = process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url);
if (isMain) {
  const [flag, ...rest] = process.argv.slice(2);
  const body = flag === "--worker" ? worker(rest) : main();
  body.catch((e) => {
    console.log(`not ok - the suite itself: ${e.stack || e}`);
    console.log("0 passed, 1 failed");
    process.exitCode = 1;
  });
}
