// The client list at stress scale in the real window: 20,000 clients made
// through the bridge, then the list opened and scrolled from top to bottom and
// back while a requestAnimationFrame probe writes down every frame. Prints the
// longest frame of the opening and of the scrolling beside the longest frame
// of the same window left idle for as long, measured in the same run, and
// their ratios; the target is no frame over 50 ms.
import { PageApp, inPage, setUpOnPage, waitFor } from "../tests/e2e/helpers.js";

const CLIENTS = Number(process.argv[2] || 20000);

// Frame intervals (ms) from one requestAnimationFrame to the next while `work`
// runs in the page, plus the work's own answer.
const PROBE = `
  window.__frames = (work) => new Promise((resolve, reject) => {
    const gaps = [];
    let last = performance.now();
    let running = true;
    const tick = (now) => { gaps.push(now - last); last = now; if (running) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    Promise.resolve().then(work).then((answer) => {
      requestAnimationFrame(() => requestAnimationFrame(() => { running = false; resolve({ gaps, answer }); }));
    }, reject);
  });
  window.__nextFrame = () => new Promise((r) => requestAnimationFrame(() => r()));
`;

const summary = (gaps) => {
  const sorted = [...gaps].sort((a, b) => a - b);
  return { frames: gaps.length, longest: sorted.at(-1) ?? 0, median: sorted[Math.floor(sorted.length / 2)] ?? 0 };
};
const ms = (v) => `${v.toFixed(1)} ms`;

async function main() {
  const ctx = { cleanups: [] };
  try {
    const app = await PageApp.start(ctx, "client-list-frames");
    const d = app.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    // Making the clients takes minutes; the scripts run longer than WebDriver's default.
    await d.manage().setTimeouts({ script: 15 * 60 * 1000 });
    await setUpOnPage(app);

    const made = await inPage(
      d,
      `const total = args[0];
       for (let start = 0; start < total; start += 500) {
         const batch = [];
         for (let i = start; i < Math.min(total, start + 500); i++) {
           batch.push(window.__SHELL__.invoke("client_create", { input: {
             internalNumber: "C-" + String(i + 1).padStart(5, "0"),
             fullName: (i % 3 === 0 ? "محمد " : i % 3 === 1 ? "أحمد " : "Sara ") + "موكل " + (i + 1),
             primaryPhone: "010" + String(10000000 + i),
             confirmDuplicate: true } }));
         }
         await Promise.all(batch);
       }
       return total;`,
      CLIENTS,
    );
    if (!made.ok) throw new Error(`making the clients: ${JSON.stringify(made.error)}`);

    await inPage(d, PROBE);
    const idle = await inPage(d, "return window.__frames(() => new Promise((r) => setTimeout(r, 3000)));");
    const opened = await inPage(
      d,
      `return window.__frames(async () => {
         const started = performance.now();
         history.pushState(null, "", "/clients");
         dispatchEvent(new PopStateEvent("popstate"));
         while (!document.querySelector("tbody tr[data-index]")) await window.__nextFrame();
         return performance.now() - started;
       });`,
    );
    if (!opened.ok) throw new Error(`opening the list: ${JSON.stringify(opened.error)}`);
    await waitFor("the whole list", () => d.executeScript("return document.querySelector('table')?.getAttribute('aria-rowcount')"), 30000);
    const rows = await d.executeScript("return Number(document.querySelector('table').getAttribute('aria-rowcount')) - 1");

    // Down and up again at about 4,000 px a second, as a held arrow key or a
    // fast wheel does, then one jump to the end and one back to the top.
    const scrolled = await inPage(
      d,
      `return window.__frames(async () => {
         const bottom = document.documentElement.scrollHeight - innerHeight;
         const step = 70;
         for (let y = 0; y <= bottom; y += step * 40) { scrollTo(0, y); await window.__nextFrame(); }
         for (let y = bottom; y >= 0; y -= step * 40) { scrollTo(0, y); await window.__nextFrame(); }
         for (let y = 0; y < 4000; y += step) { scrollTo(0, y); await window.__nextFrame(); }
         scrollTo(0, bottom); await window.__nextFrame(); await window.__nextFrame();
         const last = Number(document.querySelector("tbody tr[data-index]:last-of-type")?.getAttribute("data-index"));
         scrollTo(0, 0); await window.__nextFrame(); await window.__nextFrame();
         return last;
       });`,
    );
    if (!scrolled.ok) throw new Error(`scrolling: ${JSON.stringify(scrolled.error)}`);

    const base = summary(idle.value.gaps);
    const open = summary(opened.value.gaps);
    const scroll = summary(scrolled.value.gaps);
    console.log(`client list, ${rows} clients (last row drawn at the bottom: index ${scrolled.value.answer})`);
    console.log(`  idle window:   ${base.frames} frames, longest ${ms(base.longest)}, median ${ms(base.median)}`);
    console.log(`  opening:       first rows after ${ms(opened.value.answer)}; longest frame ${ms(open.longest)} (${(open.longest / base.longest).toFixed(2)}x the idle longest)`);
    console.log(`  scrolling:     ${scroll.frames} frames, longest ${ms(scroll.longest)} (${(scroll.longest / base.longest).toFixed(2)}x), median ${ms(scroll.median)} (${(scroll.median / base.median).toFixed(2)}x)`);
    console.log(`  target: no frame over 50 ms`);
  } finally {
    for (const cleanup of ctx.cleanups.reverse()) await cleanup();
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
