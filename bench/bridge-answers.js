// Every long answer the page asks for, sent again and again through the real
// window's bridge on a generated vault (bench/bridge-answers.sh): each list of
// the agenda, the tasks screen, Today and the registers, one call at a time and
// then all at once as a screen's queries are sent, each answer's text taken as
// the shell hands it over and read with the page's JSON.parse. An answer that
// is refused or cannot be read is written down with its length and, when it
// holds one, the first raw control character and the text around it (a raw
// control character or a text cut short inside a string is what JSON.parse
// reports as "Unterminated string"). Exits 1 when any answer failed.
import { AR, click, fill, inPage, PageApp, waitScreen } from "../tests/e2e/helpers.js";
import { BENCH_PASSWORD, generate } from "./vaults.js";

const ROUNDS = Number(process.argv[2] || 5);
const FACTOR = Number(process.argv[3] || 10);

const PROBE = `
  const [calls, rounds, together] = args;
  const handler = window.webkit.messageHandlers.qaderly;
  const seen = {};
  const inspect = (text) => {
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c < 0x20) return { at: i, code: c, around: text.slice(Math.max(0, i - 120), i + 40) };
    }
    return { start: text.slice(0, 80), end: text.slice(-80) };
  };
  for (let round = 0; round < rounds; round++) {
    const send = ([cmd, input]) => handler.postMessage({ cmd, args: input });
    const texts = [];
    if (together) texts.push(...(await Promise.all(calls.map(send))));
    else for (const call of calls) texts.push(await send(call));
    texts.forEach((text, k) => {
      const name = calls[k][0] + " " + JSON.stringify(calls[k][1]);
      const s = (seen[name] ??= { ok: 0, lengths: [], failures: [] });
      let error = null;
      if (typeof text !== "string") error = "not a string but " + typeof text;
      else {
        if (!s.lengths.includes(text.length)) s.lengths.push(text.length);
        try {
          const reply = JSON.parse(text);
          if (!reply.ok) error = "refused: " + JSON.stringify(reply.error).slice(0, 300);
        } catch (e) {
          error = String(e);
        }
      }
      if (!error) s.ok++;
      else s.failures.push({ round, error, length: typeof text === "string" ? text.length : null, ...(typeof text === "string" && !error.startsWith("refused") ? inspect(text) : {}) });
    });
  }
  return seen;`;

const iso = (d) => [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, "0")).join("-");
const now = new Date();
const today = iso(now);
const yesterday = iso(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
const monthStart = iso(new Date(now.getFullYear(), now.getMonth(), 1));
const monthEnd = iso(new Date(now.getFullYear(), now.getMonth() + 1, 0));
// The page's own calls for its screens: Today, the registers, the agenda's
// month and list view with its earlier days, the tasks screen's views.
const CALLS = [
  ["dashboard_get_summary", { today }],
  ["client_list", { input: { includeArchived: true } }],
  ["case_list", { input: { includeArchived: true } }],
  ["power_of_attorney_list", { input: { includeArchived: true } }],
  ["hearing_list", { input: { fromDate: monthStart, toDate: monthEnd } }],
  ["hearing_list", { input: { fromDate: today } }],
  ["hearing_dates", { input: { toDate: yesterday } }],
  ["hearing_list", { input: { toDate: yesterday } }],
  ["task_list", { input: { view: "ALL", referenceDate: today } }],
  ["task_list", { input: { view: "TODAY", referenceDate: today } }],
  ["search_global", { query: "موكل" }],
];

const ctx = { cleanups: [] };
let failed = 0;
const app = await PageApp.start(ctx, `bridge-answers-${FACTOR}`, (home) => generate(home, FACTOR));
const d = app.driver;
try {
  await waitScreen(d, "unlock", 60000);
  await d.manage().setTimeouts({ script: 3600000 });
  await fill(d, AR.gate.fields.password, BENCH_PASSWORD);
  await click(d, AR.gate.submit.unlock);
  await waitScreen(d, "ready", 600000);
  // Today's own first reads settle before the bridge is taken over.
  await new Promise((r) => setTimeout(r, 5000));
  console.log(`${5000 * FACTOR} cases, ${30000 * FACTOR} hearings, ${20000 * FACTOR} tasks; ${ROUNDS} rounds`);
  for (const together of [false, true]) {
    const r = await inPage(d, PROBE, CALLS, ROUNDS, together);
    console.log(together ? "all at once:" : "one at a time:");
    if (!r.ok) {
      failed++;
      console.log(`  the probe failed: ${JSON.stringify(r.error).slice(0, 500)}`);
      continue;
    }
    for (const [name, s] of Object.entries(r.value)) {
      console.log(`  ${name.slice(0, 80).padEnd(80)} read ${s.ok} of ${ROUNDS}, ${s.lengths.join(" / ")} characters`);
      for (const f of s.failures) console.log(`    FAILED ${JSON.stringify(f).slice(0, 800)}`);
      failed += s.failures.length;
    }
  }
} finally {
  for (const cleanup of ctx.cleanups.reverse()) await cleanup().catch(() => undefined);
}
console.log(failed ? `${failed} answers could not be read` : "every answer was read");
process.exit(failed ? 1 : 0);
