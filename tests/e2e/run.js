// Runs the end-to-end test files with node:test and reports in the suite's own
// form: "ok - NAME (N ms)" or "not ok - NAME" with the error, then
// "N passed, N failed" alone on the last line, which CI reads.
//
//   node run.js [FILE|AREA ...]    only these files (gate, gate.test.js, ...)
//   QX_E2E_ONLY=REGEX node run.js  only the tests whose names match
//
// The files run one after another: they share the display, the session bus
// and the application's D-Bus name, so two at once would see each other's
// windows and instances. A file whose tests mostly wait runs beside them.
import { readdirSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { run } from "node:test";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
// The inactivity lock waits its one minute with the application left alone, on
// a data folder of its own and off the session bus.
const BESIDE = new Set(["idle-lock.test.js"]);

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

// The result lines of a run of files; stderr is the log that run.sh shows only
// when something failed.
async function collect(stream, { live }) {
  const lines = [];
  const counts = { passed: 0, failed: 0 };
  const say = (line) => (live ? console.log(line) : lines.push(line));
  for await (const { type, data } of stream) {
    // The files write nothing of their own; what reaches their output comes
    // from the programs they start, and belongs in the log with the rest.
    if (type === "test:stderr" || type === "test:stdout") process.stderr.write(data.message);
    // Only the tests themselves count: not hooks, not ones a name pattern left out.
    if ((type !== "test:pass" && type !== "test:fail") || data.nesting !== 0 || data.skip || data.todo) continue;
    if (type === "test:pass") {
      counts.passed++;
      say(`ok - ${data.name} (${Math.round(data.details.duration_ms)} ms)`);
    } else {
      counts.failed++;
      const error = data.details.error;
      const cause = error?.cause ?? error;
      say(`not ok - ${data.name}\n${indent(cause?.stack ?? cause?.message ?? cause)}`);
    }
  }
  return { lines, counts };
}

async function main() {
  const started = Date.now();
  const files = chosenFiles(process.argv.slice(2));
  const only = process.env.QX_E2E_ONLY ? [new RegExp(process.env.QX_E2E_ONLY)] : undefined;
  const options = { concurrency: 1, testNamePatterns: only };
  const beside = files.filter((f) => BESIDE.has(basename(f)));
  const inTurn = files.filter((f) => !BESIDE.has(basename(f)));
  const results = await Promise.all([
    collect(run({ ...options, files: inTurn }), { live: true }),
    // Reported at the end, so the other files' lines stay together.
    beside.length ? collect(run({ ...options, files: beside }), { live: false }) : { lines: [], counts: { passed: 0, failed: 0 } },
  ]);
  for (const line of results[1].lines) console.log(line);
  const passed = results[0].counts.passed + results[1].counts.passed;
  const failed = results[0].counts.failed + results[1].counts.failed;
  console.log(`e2e took ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((e) => {
  console.log(`not ok - the suite itself: ${e.stack || e}`);
  console.log("0 passed, 1 failed");
  process.exitCode = 1;
});
