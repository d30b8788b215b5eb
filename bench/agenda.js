// The agenda and Today in the real window, on a vault of office size and on one
// ten times larger (bench/agenda.sh): the time from a click on "next period"
// or "previous period" to the frame that draws the new month or week with its
// hearings, from a click on the agenda's view tabs (week to list, list to
// month) and on the tasks screen's link and view tabs to the frame that draws
// them, with the longest frame on the way, and the time from the workspace's
// first frame after unlock to Today's tiles. Each beside the bare work
// measured in the same window: the same commands sent through the bridge by
// themselves, their answers read and nothing drawn.
import { AR, click, fill, inPage, invoke, PageApp, waitFor, waitScreen } from "../tests/e2e/helpers.js";
import { BENCH_PASSWORD as PASSWORD, generate } from "./vaults.js";

const SWITCHES = Number(process.argv[2] || 12);
const FACTORS = (process.argv[3] ? [process.argv[3]] : ["1", "10"]).map(Number);
const TASK_VIEW_LIMIT_S = Number(process.env.QX_BENCH_VIEW_LIMIT_S || 120);
// QX_BENCH_ONLY=views: only the agenda's and the tasks screen's view switches (no openings, no period steps).
const ONLY_VIEWS = process.env.QX_BENCH_ONLY === "views";
// QX_BENCH_ONLY=agenda: only the agenda (its opening from Today, its period steps and view switches; no other screen).
const ONLY_AGENDA = process.env.QX_BENCH_ONLY === "agenda";
// QX_BENCH_ONLY=today: only the unlock and Today's tiles after it, with their bare sides.
const ONLY_TODAY = process.env.QX_BENCH_ONLY === "today";
// QX_BENCH_ONLY=tasks: only the unlock and Today after it, then the tasks screen: its openings from Today, its view switches and a task ticked off.
const ONLY_TASKS = process.env.QX_BENCH_ONLY === "tasks";

const median = (xs) => {
  const known = xs.filter((x) => !Number.isNaN(x)).sort((a, b) => a - b);
  return known.length ? known[Math.floor(known.length / 2)] : NaN;
};
const f = (x) => x.toFixed(1).padStart(8);

// Clicks the control named `name` and resolves with the milliseconds until the
// first animation frame after the period is drawn with its data: the period's
// text changed and its container no longer waits for the answer.
const SWITCH_PROBE = `
  const [name] = args;
  const period = () => document.querySelector("[data-agenda-period]");
  const before = period().textContent;
  const button = Array.from(document.querySelectorAll("button")).find((b) => b.getAttribute("aria-label") === name);
  const drawn = () => { const p = period(); return p && p.getAttribute("aria-busy") !== "true" && p.textContent !== before; };
  return await new Promise((resolve) => {
    const start = performance.now();
    const finish = () => requestAnimationFrame(() => resolve(performance.now() - start));
    const observer = new MutationObserver(() => { if (drawn()) { observer.disconnect(); finish(); } });
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    button.click();
    if (drawn()) { observer.disconnect(); finish(); }
  });`;

// The bare side: the commands alone through the same bridge, all sent at once
// as a screen's queries are, every answer received and parsed, then one
// animation frame of the window with nothing new to draw.
const BARE_PROBE = `
  const [calls] = args;
  const start = performance.now();
  await Promise.all(calls.map(([cmd, input]) => window.__SHELL__.invoke(cmd, input)));
  return await new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now() - start)));`;

// The bare side of a write: its command, then the read it makes, one after
// the other through the bridge as the page sends them, then one frame.
const BARE_IN_TURN_PROBE = `
  const [calls] = args;
  const start = performance.now();
  for (const [cmd, input] of calls) await window.__SHELL__.invoke(cmd, input);
  return await new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now() - start)));`;

// One command at a time through the shell's message handler itself, so the
// answer's text is timed apart from its parsing.
const SPLIT_PROBE = `
  const [calls] = args;
  const handler = window.webkit.messageHandlers.qaderly;
  const parts = [];
  for (const [cmd, input] of calls) {
    const sent = performance.now();
    const text = await handler.postMessage({ cmd, args: input });
    const answered = performance.now();
    const reply = JSON.parse(text);
    if (!reply.ok) throw reply.error;
    parts.push({ cmd, roundTrip: answered - sent, parse: performance.now() - answered, chars: text.length });
  }
  return parts;`;

// Clicks what `find` finds (named `name`) and resolves with the milliseconds
// until the first animation frame after `ready` holds, and the longest frame
// on the way.
// With \`poll\`, \`ready\` is also checked at every frame (a command answered
// with nothing new to draw changes no element).
const clickProbe = (find, ready, { poll = false } = {}) => `
  const [name] = args;
  const target = ${find};
  if (!target) throw new Error("nothing to click named " + name);
  const ready = () => { ${ready} };
  return await new Promise((resolve) => {
    const start = performance.now();
    let last = start;
    let longest = 0;
    let done = false;
    let finishing = false;
    const tick = (now) => {
      longest = Math.max(longest, now - last);
      last = now;
      if (${poll} && !finishing && ready()) { finishing = true; observer.disconnect(); finish(); }
      if (!done) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const finish = () => requestAnimationFrame((now) => {
      done = true;
      longest = Math.max(longest, now - last);
      resolve({ wait: performance.now() - start, longest });
    });
    const observer = new MutationObserver(() => { if (!finishing && ready()) { finishing = true; observer.disconnect(); finish(); } });
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    target.click();
    if (!finishing && ready()) { finishing = true; observer.disconnect(); finish(); }
  });`;

// Clicks the navigation link named `name` and resolves with the milliseconds
// until the first animation frame after `selector` (args[1]) is in the page,
// and the longest frame on the way (the window takes no input while one lasts).
const OPEN_PROBE = clickProbe(
  `Array.from(document.querySelectorAll("a")).find((a) => a.getClientRects().length > 0 && a.textContent.trim() === name)`,
  "return !!document.querySelector(args[1]);",
);

const TAB = `Array.from(document.querySelectorAll("main [role=tab]")).find((tab) => tab.textContent.trim() === name)`;
// An agenda view is drawn: its container holds its days and waits for no answer.
const AGENDA_VIEW_PROBE = clickProbe(
  TAB,
  `const view = args[1];
   const period = document.querySelector("[data-agenda-period=" + view + "]");
   return !!period && period.getAttribute("aria-busy") !== "true" && !!period.querySelector(view === "month" ? "[role=grid]" : "[data-day]");`,
);
// A view of the tasks screen is drawn: its heading names it and its first task is in the page.
// The list view's earlier days are drawn: the toggle (args[0], found by its
// text's start) reads "hide" and the first day drawn lies before today (args[1]).
const EARLIER_PROBE = clickProbe(
  `Array.from(document.querySelectorAll("[data-agenda-period=list] button")).find((b) => b.textContent.trim().startsWith(name))`,
  `const list = document.querySelector("[data-agenda-period=list] [aria-busy]");
   const first = document.querySelector("[data-agenda-period=list] [data-day]");
   return !list && !!first && first.dataset.day < args[1];`,
);
const TASK_VIEW_PROBE = clickProbe(
  TAB,
  `const heading = Array.from(document.querySelectorAll("main h2")).find((h) => h.textContent.trim() === name);
   return !!heading && !!heading.parentElement.parentElement.querySelector("li input[type=checkbox]");`,
);

// QX_BENCH_TRACE=1: a probe taken apart: every frame from the click (its
// start and length), when each command was sent and answered through the
// shell's message handler, how long each JSON.parse of more than 2 ms took,
// and when the page changed. `follow` is awaited after the probe's frame,
// before the trace ends (by default half a second).
const traced = (probe, follow = "await new Promise((r) => setTimeout(r, 500));") => probe.replace(
  "return await new Promise((resolve) => {",
  `const handler = window.webkit.messageHandlers.qaderly;
   const post = handler.postMessage;
   const parse = JSON.parse;
   const t0 = performance.now();
   const at = () => Math.round(performance.now() - t0);
   const events = [];
   handler.postMessage = function (message) {
     events.push(["sent " + message.cmd + " " + JSON.stringify(message.args?.input ?? {}), at()]);
     return post.call(handler, message).then((text) => { events.push(["answered " + message.cmd + " (" + text.length + " chars)", at()]); return text; });
   };
   JSON.parse = function (...a) { const s = performance.now(); const r = parse.apply(JSON, a); const e = performance.now() - s; if (e > 2) events.push(["JSON.parse " + Math.round(e) + " ms", Math.round(s - t0)]); return r; };
   // A layout the page's script makes the browser do at once (a read of a
   // box's size or place, or a focus), when it takes more than 2 ms.
   const forced = [];
   const timed_layout = (owner, name, label) => {
     const original = owner[name];
     owner[name] = function (...a) { const s = performance.now(); const r = original.apply(this, a); const e = performance.now() - s; if (e > 2) events.push([label + " " + Math.round(e) + " ms", Math.round(s - t0)]); return r; };
     forced.push(() => { owner[name] = original; });
   };
   timed_layout(Element.prototype, "getBoundingClientRect", "layout read");
   timed_layout(HTMLElement.prototype, "focus", "focus");
   timed_layout(window, "getComputedStyle", "computed style");
   let changes = 0;
   // The style and layout of each of the first changes, done at once where the
   // frame would do them, so the frame's time shows apart from its paint.
   const watch = new MutationObserver(() => {
     if (changes++ >= 6) return;
     events.push(["page changed", at()]);
     const s = performance.now();
     void document.documentElement.offsetHeight;
     const e = performance.now() - s;
     if (e > 2) events.push(["its style and layout " + Math.round(e) + " ms", Math.round(s - t0)]);
   });
   watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
   let frame_start = t0;
   const frames = [];
   let ticking = true;
   const ticker = (now) => { frames.push([Math.round(frame_start - t0), Math.round(now - frame_start)]); frame_start = now; if (ticking) requestAnimationFrame(ticker); };
   requestAnimationFrame(ticker);
   const restore = () => { ticking = false; watch.disconnect(); handler.postMessage = post; JSON.parse = parse; forced.forEach((undo) => undo()); };
   const inner = await new Promise((resolve) => {`,
).replace(/\}\);\s*$/, `});
   ${follow}
   restore();
   return { ...(typeof inner === "number" ? { wait: inner } : inner), events, frames: frames.filter(([, length]) => length > 20) };`);

// The first switch to a view that asks for a large answer, taken apart.
const TRACE_PROBE = traced(clickProbe(
  TAB,
  `const view = args[1];
   const period = document.querySelector("[data-agenda-period=" + view + "]");
   return !!period && period.getAttribute("aria-busy") !== "true" && !!period.querySelector(view === "month" ? "[role=grid]" : "[data-day]");`,
));
// A step of a period taken apart, and half a second after it.
const STEP_TRACE_PROBE = traced(SWITCH_PROBE);
// The agenda's first opening taken apart, followed until every command the
// page sent meanwhile has been answered, and half a second more.
const follow_answers = `
   const until = performance.now() + 15000;
   while (performance.now() < until && window.__qxPending > 0) await new Promise((r) => setTimeout(r, 50));
   await new Promise((r) => setTimeout(r, 500));`;
// The list view's earlier days shown the first time, taken apart the same way.
const EARLIER_TRACE_PROBE = traced(EARLIER_PROBE, follow_answers);
// The first switch to every task taken apart, followed until an answer the
// switch asked for in the background has landed and been drawn (a second
// after it), or for fifteen seconds when none was asked for.
const TASK_TRACE_PROBE = traced(TASK_VIEW_PROBE, `
   const asked = () => events.some(([what]) => what.startsWith("sent task_list"));
   const landed = () => events.some(([what]) => what.startsWith("answered task_list"));
   const until = performance.now() + 15000;
   while (performance.now() < until && !(asked() && landed())) await new Promise((r) => setTimeout(r, 100));
   await new Promise((r) => setTimeout(r, 1000));`);

const print_trace = (title, r) => {
  console.log(`${title}, ms from the click (drawn at ${Math.round(r.wait)}):`);
  for (const [what, at] of r.events) console.log(`  ${String(at).padStart(6)}  ${what}`);
  console.log(`  frames over 20 ms (start+length): ${r.frames.map(([at, length]) => `${at}+${length}`).join(", ")}`);
};

// Scrolls the page `steps` frames by `step` pixels each, then to its end and
// back to its top, a frame each, and resolves with the median and longest
// frame (page code, shared by our side and the bare one).
const SCROLL_FRAMES = `
  const scroll_frames = (steps, step) => new Promise((resolve) => {
    const frames = [];
    let last;
    let i = 0;
    const tick = (now) => {
      frames.push(now - last);
      last = now;
      if (i < steps) window.scrollBy({ top: step, behavior: "instant" });
      else if (i === steps) window.scrollTo({ top: document.documentElement.scrollHeight, behavior: "instant" });
      else if (i === steps + 1) window.scrollTo({ top: 0, behavior: "instant" });
      else {
        const measured = frames.slice(1);
        const sorted = [...measured].sort((a, b) => a - b);
        return resolve({ median: sorted[Math.floor(sorted.length / 2)], longest: sorted[sorted.length - 1], end: frames[steps + 1], top: frames[steps + 2], longestAt: measured.indexOf(sorted[sorted.length - 1]) + 1 });
      }
      i++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame((now) => { last = now; requestAnimationFrame(tick); });
  });`;
const SCROLL_PROBE = `
  const [steps, step] = args;
  ${SCROLL_FRAMES}
  return await scroll_frames(steps, step);`;

// The bare side of a scroll: the same rows, scrolled the same way, drawn
// without React. First the page's own list is scrolled through the same
// steps and its end (unmeasured), and every row each of its windowed lists
// (the list view's days, the day panel's cards and tasks, the tasks) draws is
// written down: its markup and its height. Then the screen's markup is cloned
// in place of the page's (hidden meanwhile), each list emptied, and a plain
// scroll handler puts in the rows in view and 200 px or four rows beyond each
// edge from the markup written down, and takes out those that left, with the
// space of the others above and below, as the page's lists do; the same
// scroll is measured on it, and the page's own screen shown again.
const BARE_SCROLL_PROBE = `
  const [steps, step] = args;
  ${SCROLL_FRAMES}
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const main = document.querySelector("main");
  const lists_of = (root) => Array.from(new Set(Array.from(root.querySelectorAll("[data-row]"), (row) => row.parentElement)));
  const seen = lists_of(main).map((list) => ({ rows: new Map(), count: Number(list.querySelector(":scope > [data-row]").getAttribute("aria-setsize")), gap: Number.parseFloat(getComputedStyle(list).rowGap) || 0 }));
  const write_down = () => lists_of(main).forEach((list, i) => {
    for (const row of list.children) {
      const index = row.getAttribute("data-row");
      if (index !== null && seen[i] && !seen[i].rows.has(Number(index))) seen[i].rows.set(Number(index), { html: row.outerHTML, height: row.getBoundingClientRect().height });
    }
  });
  window.scrollTo({ top: 0, behavior: "instant" });
  await frame(); await frame();
  for (let i = 0; i < steps; i++) { window.scrollBy({ top: step, behavior: "instant" }); await frame(); write_down(); }
  window.scrollTo({ top: document.documentElement.scrollHeight, behavior: "instant" });
  await frame(); await frame(); write_down();
  window.scrollTo({ top: 0, behavior: "instant" });
  await frame(); await frame();

  const copy = main.cloneNode(true);
  const template = document.createElement("template");
  const lists = lists_of(copy).map((element, i) => {
    const { rows, count, gap } = seen[i];
    const known = Array.from(rows.values());
    const average = known.reduce((sum, row) => sum + row.height, 0) / Math.max(1, known.length);
    const offsets = new Float64Array(count + 1);
    for (let row = 0; row < count; row++) offsets[row + 1] = offsets[row] + (rows.get(row)?.height ?? average) + gap;
    element.replaceChildren();
    return { element, rows, count, offsets, drawn: new Map(), first: 0, last: 0 };
  });
  const row_at = (offsets, y) => { let lo = 0, hi = offsets.length - 2; while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (offsets[mid] <= y) lo = mid; else hi = mid - 1; } return Math.max(0, lo); };
  const draw = () => {
    for (const list of lists) {
      const { element, rows, count, offsets, drawn } = list;
      const top = -element.getBoundingClientRect().top;
      const first = Math.max(0, Math.min(row_at(offsets, top) - 4, row_at(offsets, top - 200)));
      const last = Math.min(count, Math.max(row_at(offsets, top + innerHeight) + 5, row_at(offsets, top + innerHeight + 200) + 1));
      if (first === list.first && last === list.last && drawn.size > 0) continue;
      for (const [index, row] of drawn) if (index < first || index >= last) { row.remove(); drawn.delete(index); }
      for (let index = last - 1; index >= first; index--) {
        if (drawn.has(index) || !rows.has(index)) continue;
        template.innerHTML = rows.get(index).html;
        const row = template.content.firstElementChild;
        const next = Array.from(drawn.keys()).filter((k) => k > index).sort((a, b) => a - b)[0];
        element.insertBefore(row, next === undefined ? null : drawn.get(next));
        drawn.set(index, row);
      }
      const order = Array.from(drawn.keys()).sort((a, b) => a - b);
      let end = 0;
      for (const index of order) { const row = drawn.get(index); row.style.marginTop = offsets[index] - end > 0 ? (offsets[index] - end) + "px" : ""; end = offsets[index + 1]; }
      element.style.paddingBottom = Math.max(0, offsets[count] - end) + "px";
      list.first = first;
      list.last = last;
    }
  };
  main.style.display = "none";
  main.after(copy);
  window.addEventListener("scroll", draw, { passive: true });
  draw();
  await frame(); await frame();
  const result = { ...(await scroll_frames(steps, step)), rows: lists.map((list) => list.rows.size) };
  window.removeEventListener("scroll", draw);
  copy.remove();
  main.style.display = "";
  window.scrollTo({ top: 0, behavior: "instant" });
  await frame(); await frame();
  return result;`;

// QX_BENCH_TRACE=1: scroll steps taken apart. Each step scrolls the page
// and sends the scroll event at once, so the page's handler and what React
// draws from it run in the probe's own time; then a read of the layout makes
// the browser lay the page out, and the next frame paints it. Resolves with
// the median and longest of each part.
const SCROLL_PARTS_PROBE = `
  const [steps, step] = args;
  const parts = { script: [], layout: [], frame: [] };
  for (let i = 0; i < steps; i++) {
    await new Promise((r) => requestAnimationFrame(r));
    const t0 = performance.now();
    window.scrollBy({ top: step, behavior: "instant" });
    window.dispatchEvent(new Event("scroll"));
    // React draws a change of the window in a task queued as a microtask by
    // the scroll event: let it run, so its render is in the script's part.
    await Promise.resolve();
    await Promise.resolve();
    const t1 = performance.now();
    document.documentElement.getBoundingClientRect();
    void document.body.offsetHeight;
    const t2 = performance.now();
    await new Promise((r) => requestAnimationFrame(r));
    const t3 = performance.now();
    parts.script.push(t1 - t0);
    parts.layout.push(t2 - t1);
    parts.frame.push(t3 - t2);
  }
  const summary = (xs) => { const s = [...xs].sort((a, b) => a - b); return [Math.round(s[Math.floor(s.length / 2)]), Math.round(s[s.length - 1])]; };
  window.scrollTo({ top: 0, behavior: "instant" });
  return { script: summary(parts.script), layout: summary(parts.layout), frame: summary(parts.frame), drawn: document.querySelectorAll("[data-agenda-period] li[data-row]").length, lines: document.querySelectorAll("[data-agenda-period] li[data-row] button > span > span").length };`;

// The bare side of a view's switch: a failure (a refused or broken answer) is
// written down and counted as no figure, so the run goes on to the next view.
async function bare(d, calls) {
  return measured(d, BARE_PROBE, calls).catch((e) => {
    console.log(`the bare side of ${calls.map(([cmd, input]) => `${cmd} ${JSON.stringify(input)}`).join(" + ")} failed: ${String(e.message).split("\n")[0].slice(0, 200)}`);
    return NaN;
  });
}

async function measured(d, probe, ...args) {
  const r = await inPage(d, probe, ...args);
  if (!r.ok) {
    const shown = await d.executeScript("return (document.querySelector('main[data-gate]') ? 'gate ' + document.querySelector('main[data-gate]').dataset.gate : 'workspace') + ': ' + document.body.innerText.slice(0, 200)");
    throw new Error(`the probe failed: ${JSON.stringify(r.error)}; the window shows ${shown}`);
  }
  return r.value;
}

// The page's own loads and prefetches have settled, as they would between a user's clicks.
const idle = (ms = 600) => new Promise((r) => setTimeout(r, ms));

// The agenda's list view from the week view and back to the month, `SWITCHES`
// times each, beside the commands each view asks for.
async function viewSwitches(d, range, today) {
  const rows = {
    list: { what: "week to list view", ours: [], bare: [] },
    earlier: { what: "list view: show earlier days", ours: [], bare: [] },
    month: { what: "list to month view", ours: [], bare: [] },
  };
  const yesterday = new Date(Date.parse(today + "T00:00:00Z") - 86400000).toISOString().slice(0, 10);
  const showPast = AR.agenda.showPast_other.split(" (")[0];
  const views = AR.agenda.views;
  for (let i = 0; i < Math.min(SWITCHES, 6); i++) {
    await click(d, views.week);
    await waitFor("the agenda's week", () => d.executeScript("const p = document.querySelector('[data-agenda-period=week]'); return !!p && p.getAttribute('aria-busy') !== 'true'"), 60000);
    await idle(1000);
    if (i === 0 && process.env.QX_BENCH_TRACE) {
      const trace = await measured(d, TRACE_PROBE, views.list, "list");
      rows.list.ours.push(trace);
      print_trace("the first switch to the list view", trace);
    } else rows.list.ours.push(await measured(d, AGENDA_VIEW_PROBE, views.list, "list"));
    await idle(1000);
    if (i === 0) {
      rows.list.scroll = await measured(d, SCROLL_PROBE, 60, 300);
      await idle(1000);
      rows.list.scroll.bare = await measured(d, BARE_SCROLL_PROBE, 60, 300);
      await idle(1000);
    }
    if (i === 0 && process.env.QX_BENCH_TRACE) {
      await idle(1000);
      const parts = await measured(d, SCROLL_PARTS_PROBE, 30, 300);
      console.log(`the list view scrolled 30 steps, each taken apart (median, longest ms): the scroll's script ${parts.script}, layout ${parts.layout}, to the next frame ${parts.frame}; ${parts.drawn} days drawn with ${parts.lines} lines`);
      await idle(1000);
    }
    rows.list.bare.push(await bare(d, [["hearing_list", { input: { fromDate: today } }], ["hearing_dates", { input: { toDate: yesterday } }]]));
    await idle(1000);
    if (i === 0 && process.env.QX_BENCH_TRACE) {
      const trace = await measured(d, EARLIER_TRACE_PROBE, showPast, today);
      rows.earlier.ours.push(trace);
      print_trace("the list view's earlier days shown the first time", trace);
    } else rows.earlier.ours.push(await measured(d, EARLIER_PROBE, showPast, today));
    await idle(1000);
    rows.earlier.bare.push(await bare(d, [["hearing_list", { input: { toDate: yesterday } }]]));
    await idle(1000);
    rows.month.ours.push(await measured(d, AGENDA_VIEW_PROBE, views.month, "month"));
    await idle(1000);
    rows.month.bare.push(await bare(d, [["hearing_list", { input: { fromDate: range[0], toDate: range[1] } }]]));
  }
  return [rows.list, rows.earlier, rows.month];
}

// The tasks screen's views from its first one (today's tasks) to every task
// and back, beside the command each view asks for.
async function taskViews(d, today) {
  const rows = { all: { what: "tasks: today to all", ours: [], bare: [] }, today: { what: "tasks: all to today", ours: [], bare: [] } };
  for (let i = 0; i < Math.min(SWITCHES, 6); i++) {
    if (i === 0 && process.env.QX_BENCH_TRACE) {
      const trace = await measured(d, TASK_TRACE_PROBE, AR.tasks.views.ALL);
      rows.all.ours.push(trace);
      print_trace("the first switch to every task", trace);
    } else rows.all.ours.push(await measured(d, TASK_VIEW_PROBE, AR.tasks.views.ALL));
    await idle(1000);
    if (i === 0) {
      rows.all.scroll = await measured(d, SCROLL_PROBE, 60, 300);
      await idle(1000);
      rows.all.scroll.bare = await measured(d, BARE_SCROLL_PROBE, 60, 300);
      await idle(1000);
    }
    rows.all.bare.push(await bare(d, [["task_list", { input: { view: "ALL", referenceDate: today } }]]));
    await idle(1000);
    rows.today.ours.push(await measured(d, TASK_VIEW_PROBE, AR.tasks.views.TODAY));
    await idle(1000);
    rows.today.bare.push(await bare(d, [["task_list", { input: { view: "TODAY", referenceDate: today } }]]));
    await idle(1000);
  }
  return [rows.all, rows.today];
}

// A task ticked off on the view of every task: a click on the complete box of
// the first open task drawn, timed to the frame after its line shows it done
// with every command the page sent for it answered (the line may also leave
// the rows drawn, when the task moves behind open tasks of its day and title).
const TASK_WRITE_FIND = `(() => {
  const box = Array.from(document.querySelectorAll("main li[data-row] input[type=checkbox]")).find((b) => !b.checked && !b.disabled && b.getBoundingClientRect().top > 0);
  window.__qxTicked = box;
  return box;
})()`;
const TASK_WRITE_READY = `const box = window.__qxTicked; return window.__qxPending === 0 && (box.checked || !box.isConnected);`;
const TASK_WRITE_PROBE = clickProbe(TASK_WRITE_FIND, TASK_WRITE_READY, { poll: true });
// The first of them taken apart, and followed for two seconds more, so a read
// the write started in the background shows.
const TASK_WRITE_TRACE_PROBE = traced(TASK_WRITE_PROBE, "await new Promise((r) => setTimeout(r, 2000));");

// Tasks ticked off `SWITCHES` times (three at most) on the view of every
// task, each beside the bare work: the same `task_complete` of an open task
// of today's through the bridge, then the view's `task_list` read again, and
// one frame (the task is reopened after, unmeasured, for the next run).
async function taskWrites(d, today) {
  const row = { what: "tasks: tick a task on all", ours: [], bare: [] };
  await click(d, AR.tasks.views.ALL);
  await waitFor("every task", () => d.executeScript(`const h = Array.from(document.querySelectorAll("main h2")).find((e) => e.textContent.trim() === ${JSON.stringify(AR.tasks.views.ALL)}); return !!h && !!h.parentElement.parentElement.querySelector("li input[type=checkbox]") && window.__qxPending === 0;`), TASK_VIEW_LIMIT_S * 1000);
  await idle(1000);
  const todays = await invoke(d, "task_list", { input: { view: "TODAY", referenceDate: today } });
  const open = todays.ok ? todays.value.find((task) => !task.completed) : undefined;
  for (let i = 0; i < Math.min(SWITCHES, 3); i++) {
    if (i === 0 && process.env.QX_BENCH_TRACE) {
      const trace = await measured(d, TASK_WRITE_TRACE_PROBE, "");
      row.ours.push(trace);
      print_trace("a task ticked off on every task", trace);
    } else row.ours.push(await measured(d, TASK_WRITE_PROBE, ""));
    await idle(1000);
    if (!open) {
      console.log("no open task of today's for the bare side of a task ticked off");
      row.bare.push(NaN);
      continue;
    }
    row.bare.push(await measured(d, BARE_IN_TURN_PROBE, [["task_complete", { id: open.id }], ["task_list", { input: { view: "ALL", referenceDate: today } }]]).catch((e) => {
      console.log(`the bare side of a task ticked off failed: ${String(e.message).split("\n")[0].slice(0, 200)}`);
      return NaN;
    }));
    await invoke(d, "task_reopen", { id: open.id });
    await idle(1000);
  }
  return row;
}

// The period drawn: the month grid's first and last day, or the week's first
// and last, counted from the first day drawn and its place in the week (the
// week view draws only the days in view).
async function periodRange(d) {
  return d.executeScript(`
    const days = Array.from(document.querySelectorAll("[data-agenda-period] [data-day]")).map((b) => b.dataset.day);
    if (!days.length) return null;
    if (!document.querySelector("[data-agenda-period=week]")) return [days[0], days[days.length - 1]];
    const place = Number(document.querySelector("[data-agenda-period=week] [data-day]").closest("li").getAttribute("aria-posinset") ?? 1) - 1;
    const [y, m, day] = days[0].split("-").map(Number);
    const iso = (date) => [date.getFullYear(), date.getMonth() + 1, date.getDate()].map((n) => String(n).padStart(2, "0")).join("-");
    return [iso(new Date(y, m - 1, day - place)), iso(new Date(y, m - 1, day - place + 6))];`);
}

async function switches(d, view) {
  const ours = [];
  const bare = [];
  // Forward into periods not seen yet, then back over them.
  for (const name of [AR.agenda.nextPeriod, AR.agenda.previousPeriod]) {
    for (let i = 0; i < SWITCHES; i++) {
      // QX_BENCH_TRACE=1: the fourth step forward taken apart (not timed with the others).
      if (process.env.QX_BENCH_TRACE && name === AR.agenda.nextPeriod && i === 3) {
        print_trace(`a step of the ${view} view`, await measured(d, STEP_TRACE_PROBE, name));
        await idle();
        continue;
      }
      ours.push(await measured(d, SWITCH_PROBE, name));
      await idle();
      const range = await periodRange(d);
      if (range) bare.push(await measured(d, BARE_PROBE, [["hearing_list", { input: { fromDate: range[0], toDate: range[1] } }]]));
    }
  }
  return { view, ours, bare };
}

// Counts the commands the page has sent and not yet seen answered
// (window.__qxPending), so an opening can wait for every answer it asked for.
const COUNT_PENDING = `
  const handler = window.webkit.messageHandlers.qaderly;
  if (!handler.__counted) {
    const post = handler.postMessage;
    window.__qxPending = 0;
    handler.postMessage = function (message) {
      window.__qxPending++;
      return post.call(handler, message).finally(() => { window.__qxPending--; });
    };
    handler.__counted = true;
  }
  return true;`;

// A case's page opened from the case list by the link of its row (args[0],
// counted from 0), drawn with every answer it asked for: its heading, its tabs
// and the summary's hearings and tasks.
const CASE_OPEN_PROBE = clickProbe(
  `document.querySelectorAll("main table tbody tr a")[Number(name)]`,
  `return !!document.querySelector("main h1") && !!document.querySelector("main [role=tabpanel]") && window.__qxPending === 0 && location.pathname.startsWith("/cases/");`,
  { poll: true },
);
// The agenda opened on its month, drawn with the month's hearings and every task.
const AGENDA_OPEN_PROBE = clickProbe(
  `Array.from(document.querySelectorAll("a")).find((a) => a.getClientRects().length > 0 && a.textContent.trim() === name)`,
  `const period = document.querySelector("[data-agenda-period=month]");
   return !!period && period.getAttribute("aria-busy") !== "true" && !!period.querySelector("[role=grid]");`,
);
const AGENDA_OPEN_TRACE_PROBE = traced(AGENDA_OPEN_PROBE, follow_answers);
// A list's first opening taken apart the same way.
const OPEN_TRACE_PROBE = traced(OPEN_PROBE, follow_answers);

// The tasks screen opened from Today, drawn with its first task: its heading
// is the screen's (Today's own tasks have the same checkboxes).
const TASKS_OPEN_PROBE = clickProbe(
  `Array.from(document.querySelectorAll("a")).find((a) => a.getClientRects().length > 0 && a.textContent.trim() === name)`,
  `return location.pathname === "/tasks" && Array.from(document.querySelectorAll("main h1")).some((h) => h.textContent.trim() === ${JSON.stringify(AR.tasks.title)}) && !!document.querySelector("main li input[type=checkbox]");`,
);
// QX_BENCH_TRACE=1: its first two openings (the first with the screen's code)
// taken apart, followed until every command the page sent has been answered.
const TASKS_OPEN_TRACE_PROBE = traced(TASKS_OPEN_PROBE, follow_answers);

const toToday = async (d) => {
  await click(d, AR.nav.today);
  await waitFor("Today", () => d.executeScript("return !!document.querySelector('main h1') && location.pathname === '/'"), 60000);
};
const toCases = async (d) => {
  await click(d, AR.nav.cases);
  await waitFor("the case list", () => d.executeScript("return !!document.querySelector('main table tbody tr a') && location.pathname === '/cases'"), 60000);
};

// A screen opened `OPENINGS` times from where `from` leads (Today by default)
// by the probe's click (the navigation link named `name`, or what the probe
// finds for the opening's number): the first with the screen's code and its
// first answer, the others with the answer cached and asked again (or, for a
// case's page, another case each time). Each beside its commands alone
// (`calls`, or `calls(d, i)` for the opening's own).
const OPENINGS = 5;
// With QX_BENCH_TRACE=1 and `first`, the first opening (the first `traces`) is taken apart by that probe.
async function openings(d, what, name, selector, calls, { probe = OPEN_PROBE, from = toToday, first, traces = 1 } = {}) {
  const ours = [];
  const bare = [];
  for (let i = 0; i < OPENINGS; i++) {
    await from(d);
    await idle(1000);
    const these = typeof calls === "function" ? await calls(d, i) : calls;
    if (i < traces && first && process.env.QX_BENCH_TRACE) {
      const trace = await measured(d, first, name ?? String(i), selector);
      ours.push(trace);
      print_trace(`the ${i === 0 ? "first" : `opening ${i + 1} of the`} ${what.replace(/^open /, i === 0 ? "opening of " : "")}`, trace);
    } else ours.push(await measured(d, probe, name ?? String(i), selector));
    await idle(1000);
    bare.push(await measured(d, BARE_PROBE, these));
  }
  return { what, ours, bare };
}

// The commands of a case's page: the case, its hearings and its tasks.
const caseCalls = async (d, i) => {
  const href = await d.executeScript(`return document.querySelectorAll("main table tbody tr a")[${i}].getAttribute("href")`);
  const id = decodeURIComponent(href.split("/").pop());
  return [
    ["case_get", { id }],
    ["hearing_list", { input: { caseId: id } }],
    ["task_list", { input: { view: "ALL", referenceDate: "9999-12-31", caseId: id } }],
  ];
};

// The password typed as a user would, then the click timed in the page: to the
// workspace's first frame (the unlock, the password's deliberate cost
// included), and from there to the frame that draws Today's tiles.
async function todayAfterUnlock(d) {
  await fill(d, AR.gate.fields.password, PASSWORD);
  return measured(
    d,
    `const [submit, tiles, traced] = args;
     const button = Array.from(document.querySelectorAll("button")).find((b) => b.textContent.trim() === submit);
     // Each command the page sends meanwhile, by name only (the unlock carries
     // the password), with when it was sent and answered.
     const handler = window.webkit.messageHandlers.qaderly;
     const post = handler.postMessage;
     const sent = [];
     // Every JSON.parse of more than 2 ms and every frame over 20 ms, for the trace.
     const parse = JSON.parse;
     const parses = [];
     JSON.parse = function (...a) { const s = performance.now(); const r = parse.apply(JSON, a); const e = performance.now() - s; if (e > 2) parses.push([s, e]); return r; };
     const frames = [];
     // QX_BENCH_TRACE=1: the page's main thread held for over 10 ms
     // (start+length). A message the page posts to itself again and again
     // comes back late only while a script, a style, a layout or a paint
     // runs there; a late frame may also be waiting for the compositor. Told
     // apart, they show whether an answer waited for the page or the page for
     // the answer. Only when traced: the pings cost the page some time too.
     const held = [];
     const channel = new MessageChannel();
     let pinged = performance.now();
     let pinging = traced;
     channel.port1.onmessage = () => {
       const now = performance.now();
       if (now - pinged > 10) held.push([pinged, now - pinged]);
       pinged = now;
       if (pinging) channel.port2.postMessage(0);
     };
     if (pinging) channel.port2.postMessage(0);
     handler.postMessage = function (message) {
       const entry = { cmd: message.cmd, sent: performance.now() };
       sent.push(entry);
       return post.call(handler, message).then((text) => {
         entry.answered = performance.now();
         entry.chars = typeof text === "string" ? text.length : 0;
         return text;
       });
     };
     return await new Promise((resolve) => {
       let frame;
       let heading;
       const start = performance.now();
       // The longest frame from the workspace's first one to Today's tiles.
       let longest = 0;
       let last;
       let ticking = true;
       let previous;
       const tick = (now) => {
         if (previous !== undefined && now - previous > 20) frames.push([previous, now - previous]);
         previous = now;
         if (frame !== undefined) { if (last !== undefined) longest = Math.max(longest, now - last); last = now; }
         if (ticking) requestAnimationFrame(tick);
       };
       requestAnimationFrame(tick);
       const check = () => {
         if (frame === undefined && document.querySelector("nav")) frame = performance.now();
         if (heading === undefined && document.querySelector("main h1")) heading = performance.now();
         if (frame !== undefined && document.querySelector(\`main ul[aria-label="\${tiles}"]\`)) {
           observer.disconnect();
           const inserted = performance.now();
           requestAnimationFrame((now) => {
             const end = performance.now();
             ticking = false;
             pinging = false;
             if (last !== undefined) longest = Math.max(longest, now - last);
             handler.postMessage = post;
             JSON.parse = parse;
             const at = (t) => (t === undefined ? null : Math.round(t - frame));
             const trace = sent.map((e) => ({ cmd: e.cmd, sent: at(e.sent), answered: at(e.answered), chars: e.chars ?? null }));
             const slow = { parses: parses.map(([s, e]) => [at(s), Math.round(e)]), frames: frames.map(([s, e]) => [at(s), Math.round(e)]), held: held.map(([s, e]) => [at(s), Math.round(e)]) };
             resolve({ unlock: frame - start, today: end - frame, longest, heading: at(heading), inserted: at(inserted), trace, slow });
           });
         }
       };
       const observer = new MutationObserver(check);
       observer.observe(document.body, { subtree: true, childList: true });
       button.click();
     });`,
    AR.gate.submit.unlock,
    AR.dashboard.summary,
    Boolean(process.env.QX_BENCH_TRACE),
  );
}

// QX_BENCH_TRACE=1: an unlock and Today after it taken apart.
function print_unlock_trace(what, today) {
  console.log(`commands from the ${what} to Today's tiles (${today.trace.length}), ms from the workspace's frame:`);
  for (const e of today.trace) console.log(`  ${e.cmd.padEnd(28)} sent ${String(e.sent).padStart(6)}   answered ${String(e.answered).padStart(6)}   ${e.chars ?? "-"} chars`);
  console.log(`  Today's heading in the page at ${today.heading}, its tiles at ${today.inserted}, their frame at ${Math.round(today.today)}`);
  console.log(`  JSON.parse over 2 ms (start+length): ${today.slow.parses.map(([at, length]) => `${at}+${length}`).join(", ")}`);
  console.log(`  frames over 20 ms (start+length): ${today.slow.frames.map(([at, length]) => `${at}+${length}`).join(", ")}`);
  console.log(`  main thread held over 10 ms (start+length): ${today.slow.held.map(([at, length]) => `${at}+${length}`).join(", ")}`);
}

// The openings' rows: median and worst beside the bare work, with the longest frame.
function printOpened(opened) {
  for (const { what, ours, bare } of opened) {
    const waits = ours.map((o) => o.wait);
    console.log(`${`${what} (${ours.length})`.padEnd(35)}${f(median(waits))}   ${f(Math.max(...waits))}   ${f(median(bare))}   ${(median(waits) / median(bare)).toFixed(2)}`);
    console.log(`${"  longest frame on the way".padEnd(35)}${f(median(ours.map((o) => o.longest)))}   ${f(Math.max(...ours.map((o) => o.longest)))}   (first opening: ${f(ours[0].wait)} ms, frame ${f(ours[0].longest)} ms)`);
  }
}

// A view's rows: median and worst beside the bare work, the longest frame, and its scroll when it was scrolled.
const timed = ({ what, ours, bare, scroll }) => {
  const waits = ours.map((o) => o.wait);
  console.log(`${`${what} (${ours.length})`.padEnd(35)}${f(median(waits))}   ${f(Math.max(...waits))}   ${f(median(bare))}   ${(median(waits) / median(bare)).toFixed(2)}`);
  console.log(`${"  longest frame on the way".padEnd(35)}${f(median(ours.map((o) => o.longest)))}   ${f(Math.max(...ours.map((o) => o.longest)))}   (first: ${f(ours[0].wait)} ms, frame ${f(ours[0].longest)} ms)`);
  if (scroll) {
    console.log(`${"  scrolled down, to the end, back".padEnd(35)}${f(scroll.median)}   ${f(scroll.longest)}   ${f(scroll.bare.median)}   ${(scroll.median / scroll.bare.median).toFixed(2)}   (frames: median, longest; the jump to the end ${f(scroll.end)}, back to the top ${f(scroll.top)}, the longest after step ${scroll.longestAt})`);
    console.log(`${"    bare: the same rows without React".padEnd(35)}${f(scroll.bare.median)}   ${f(scroll.bare.longest)}   (rows written down for each list: ${scroll.bare.rows.join(", ")})`);
  }
};

// Last, since a view of every task that freezes the window ends the run:
// the tasks screen's views, each given TASK_VIEW_LIMIT_S to be drawn, and a task ticked off.
async function tasksScreen(d, todayIso) {
  await click(d, AR.nav.tasks);
  await waitFor("the tasks screen", () => d.executeScript("return !!document.querySelector('main li input[type=checkbox]')"), 60000);
  await idle(1000);
  await d.manage().setTimeouts({ script: TASK_VIEW_LIMIT_S * 1000 });
  try {
    (await taskViews(d, todayIso)).forEach(timed);
    timed(await taskWrites(d, todayIso));
  } catch (e) {
    console.log(`tasks: today to all                did not draw within ${TASK_VIEW_LIMIT_S} s (${String(e.message).split("\n")[0].slice(0, 120)})`);
    return;
  }
  // Keep the bridge answered to the end: a command refused as busy would fail the bare side.
  await invoke(d, "app_get_status", {});
}

async function scale(factor) {
  const ctx = { cleanups: [] };
  const generated = Date.now();
  const app = await PageApp.start(ctx, `agenda-${factor}`, (home) => generate(home, factor));
  const d = app.driver;
  try {
    await waitScreen(d, "unlock", 60000);
    // The larger office's first loads take longer than WebDriver waits for a script by default.
    await d.manage().setTimeouts({ script: 600000 });
    console.log(`\n${5000 * factor} cases, ${30000 * factor} hearings, ${20000 * factor} tasks (generated and started in ${((Date.now() - generated) / 1000).toFixed(1)} s)`);
    const today = await todayAfterUnlock(d);
    // QX_BENCH_TRACE=1: the commands sent from the unlock click to Today's
    // tiles, in ms from the workspace's first frame.
    if (process.env.QX_BENCH_TRACE) print_unlock_trace("first unlock", today);
    await waitScreen(d, "ready", 600000).catch(async (e) => {
      throw new Error(`${e.message}: ${await d.executeScript("return document.body.innerText.slice(0, 400)")}`);
    });
    await idle(1000);
    // Today's own commands, sent again through the bridge alone.
    const todayIso = await d.executeScript("const t = new Date(); return [t.getFullYear(), t.getMonth() + 1, t.getDate()].map((n) => String(n).padStart(2, '0')).join('-')");
    const todayCalls = [
      ["dashboard_get_summary", { today: todayIso }],
      ["client_list", { input: { includeArchived: true } }],
      ["case_list", { input: { includeArchived: true } }],
    ];
    const todayBare = await measured(d, BARE_PROBE, todayCalls).catch((e) => {
      console.log(`Today's bare commands: ${e.message.slice(0, 200)}`);
      return NaN;
    });
    // QX_BENCH_TRACE=1: each of Today's commands alone, its round trip through
    // the bridge to the answer's text, and JSON.parse of that text.
    if (process.env.QX_BENCH_TRACE && !Number.isNaN(todayBare)) {
      const parts = await measured(d, SPLIT_PROBE, todayCalls);
      for (const p of parts) console.log(`  ${p.cmd.padEnd(28)} alone: round trip ${f(p.roundTrip)} ms, JSON.parse ${f(p.parse)} ms, ${p.chars} chars`);
    }
    // The unlock's bare side: locked again, the same unlock sent through the
    // bridge alone, then Today's three commands at once and one frame; the page
    // stays on its gate meanwhile, so it is locked and unlocked through it again.
    let unlockBare = NaN;
    let later;
    if (!Number.isNaN(todayBare)) {
      // Locked by the page's own button, so the page shows its gate.
      await click(d, AR.nav.lock);
      await waitScreen(d, "unlock", 60000);
      unlockBare = await measured(
        d,
        `const [password, calls] = args;
         // Every frame watched, as ours watches them for its longest one.
         let watching = true;
         const tick = () => { if (watching) requestAnimationFrame(tick); };
         requestAnimationFrame(tick);
         const start = performance.now();
         await window.__SHELL__.invoke("app_unlock", { password });
         const unlocked = performance.now() - start;
         await Promise.all(calls.map(([cmd, input]) => window.__SHELL__.invoke(cmd, input)));
         return await new Promise((resolve) => requestAnimationFrame(() => {
           watching = false;
           resolve({ total: performance.now() - start, unlocked });
         }));`,
        PASSWORD,
        todayCalls,
      ).catch((e) => {
        console.log(`the unlock's bare side: ${e.message.slice(0, 200)}`);
        return NaN;
      });
      if (typeof unlockBare === "object") {
        if (process.env.QX_BENCH_TRACE) console.log(`  the unlock's bare side: unlocked at ${Math.round(unlockBare.unlocked)}, Today's commands answered and a frame at ${Math.round(unlockBare.total)}`);
        unlockBare = unlockBare.total;
      }
      // The page still shows its gate: the vault is locked again under it,
      // then unlocked through the gate and timed as the first time. The
      // process's first unlock pays for what its later ones find ready (the
      // key derivation's memory first touched among them): this later one is
      // the like of the bare side's.
      await invoke(d, "app_lock", {});
      later = await todayAfterUnlock(d);
      if (process.env.QX_BENCH_TRACE) print_unlock_trace("later unlock", later);
      await waitScreen(d, "ready", 600000);
      await idle(1000);
    }
    if (Number.isNaN(todayBare)) {
      await waitScreen(d, "unlock");
      await fill(d, AR.gate.fields.password, PASSWORD);
      await click(d, AR.gate.submit.unlock);
      await waitScreen(d, "ready", 600000);
    }

    const printToday = () => {
      console.log(`                                   median ms   worst ms    bare ms   ratio`);
      console.log(`unlock to the workspace's frame    ${f(today.unlock)}`);
      console.log(`frame to Today's tiles             ${f(today.today)}   ${f(today.today)}   ${f(todayBare)}   ${(today.today / todayBare).toFixed(2)}`);
      console.log(`unlock to Today's tiles            ${f(today.unlock + today.today)}   ${f(today.unlock + today.today)}   (the process's first unlock)`);
      console.log(`${"  longest frame on the way".padEnd(35)}${f(today.longest)}   (from the workspace's first frame)`);
      if (later) {
        console.log(`a later unlock to the frame        ${f(later.unlock)}`);
        console.log(`a later unlock's frame to tiles    ${f(later.today)}   ${f(later.today)}   ${f(todayBare)}   ${(later.today / todayBare).toFixed(2)}`);
        console.log(`a later unlock to Today's tiles    ${f(later.unlock + later.today)}   ${f(later.unlock + later.today)}   ${f(unlockBare)}   ${((later.unlock + later.today) / unlockBare).toFixed(2)}`);
        console.log(`${"  longest frame on the way".padEnd(35)}${f(later.longest)}   (from the workspace's first frame)`);
      }
    };
    if (ONLY_TODAY) {
      printToday();
      return;
    }
    await measured(d, COUNT_PENDING);
    const opened = ONLY_VIEWS || ONLY_AGENDA || ONLY_TASKS ? [] : [await openings(d, "open the cases list", AR.nav.cases, "main table tbody tr", [["case_list", { input: { includeArchived: false } }]], { first: OPEN_TRACE_PROBE })];
    if (!ONLY_VIEWS && !ONLY_AGENDA && !ONLY_TASKS) {
      opened.push(await openings(d, "open a case page", null, null, caseCalls, { probe: CASE_OPEN_PROBE, from: toCases }));
      opened.push(await openings(d, "open the clients list", AR.nav.clients, "main table tbody tr[data-index]", [["client_list", { input: { includeArchived: false } }]], { first: OPEN_TRACE_PROBE }));
    }
    // The tasks screen opens on today's tasks; its case and client pickers
    // draw the lists Today has just read, so it asks for today's tasks alone.
    if (!ONLY_VIEWS && !ONLY_AGENDA) opened.push(
      await openings(d, "open the tasks screen", AR.nav.tasks, null, [
        ["task_list", { input: { view: "TODAY", referenceDate: todayIso } }],
      ], { probe: TASKS_OPEN_PROBE, first: TASKS_OPEN_TRACE_PROBE, traces: 2 }),
    );
    await idle(1000);

    if (ONLY_TASKS) {
      printToday();
      printOpened(opened);
      await tasksScreen(d, todayIso);
      return;
    }

    // The agenda opened on its month: every task, the month's hearings, the cases (and the day panel's day).
    if (ONLY_VIEWS) {
      await click(d, AR.nav.agenda);
      await waitFor("the agenda's month", () => d.executeScript("return !!document.querySelector('[data-agenda-period=month] [role=grid]')"), 600000);
    } else {
      const monthOf = await d.executeScript(`
        const t = new Date();
        const iso = (d) => [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, "0")).join("-");
        return [iso(new Date(t.getFullYear(), t.getMonth(), 1)), iso(new Date(t.getFullYear(), t.getMonth() + 1, 0))];`);
      opened.push(
        await openings(d, "open the agenda (month)", AR.nav.agenda, null, [
          ["hearing_list", { input: { fromDate: monthOf[0], toDate: monthOf[1] } }],
          ["task_list", { input: { view: "ALL", referenceDate: todayIso } }],
          ["hearing_list", { input: { fromDate: todayIso, toDate: todayIso } }],
        ], { probe: AGENDA_OPEN_PROBE, first: AGENDA_OPEN_TRACE_PROBE }),
      );
      await click(d, AR.nav.agenda);
      await waitFor("the agenda's month", () => d.executeScript("return !!document.querySelector('[data-agenda-period=month] [role=grid]')"), 600000);
    }
    await idle(1000);
    const rows = ONLY_VIEWS ? [] : [await switches(d, "month")];
    await click(d, AR.agenda.views.week);
    await waitFor("the agenda's week", () => d.executeScript("return !!document.querySelector('[data-agenda-period=week] [data-day]')"), 30000);
    await idle();
    if (!ONLY_VIEWS) rows.push(await switches(d, "week"));
    await click(d, AR.agenda.views.month);
    await waitFor("the agenda's month", () => d.executeScript("const p = document.querySelector('[data-agenda-period=month]'); return !!p && p.getAttribute('aria-busy') !== 'true'"), 60000);
    await idle(1000);
    const listed = await viewSwitches(d, await periodRange(d), todayIso);

    printToday();
    printOpened(opened);
    for (const { view, ours, bare } of rows)
      console.log(`${`${view} switch (${ours.length})`.padEnd(35)}${f(median(ours))}   ${f(Math.max(...ours))}   ${f(median(bare))}   ${(median(ours) / median(bare)).toFixed(2)}`);
    listed.forEach(timed);

    if (ONLY_AGENDA) return;
    await tasksScreen(d, todayIso);
  } finally {
    for (const cleanup of ctx.cleanups.reverse()) await cleanup().catch(() => undefined);
  }
}

for (const factor of FACTORS) await scale(factor);
process.exit(0);
