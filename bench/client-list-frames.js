// The client list at stress scale in the real window: 20,000 clients made
// through the bridge, then the list opened and scrolled from top to bottom and
// back (once unmeasured, to warm what both sides share, then measured) while a
// requestAnimationFrame probe writes down every frame; then the search palette
// with a one-letter query every client matches, from the keystroke to the
// first frame with hits, and its box scrolled through every hit.
//
// Beside each, the bare work in the same window: the same clients (or hits)
// asked of the bridge and drawn without React, in a plain table (or box) of
// the page's own markup and classes cloned from what it drew, windowed the same
// way by a scroll handler that rewrites the rows' cells, and scrolled the same
// way; the bare box is shown in the open palette in place of ours. Prints ours
// beside bare and their ratios, and the idle window's frames; the target is no
// frame over 50 ms.
import { PageApp, inPage, setUpOnPage, waitFor } from "../tests/e2e/helpers.js";

const CLIENTS = Number(process.argv[2] || 20000);

// Frame intervals (ms) from one requestAnimationFrame to the next while `work`
// runs in the page, plus the work's own answer. `__scrollRun` is the scrolling
// both sides go through; `__bareList` draws the bare side.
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
  window.__lastDrawn = () => Math.max(-1, ...[...document.querySelectorAll("tbody tr[data-index]")].map((row) => Number(row.getAttribute("data-index"))));

  // Down and up again at about 4,000 px a frame (every row replaced each
  // frame, as a dragged scroll bar does), then 70 px a frame as a held arrow
  // key or a wheel does, then one jump to the end and one back to the top.
  // Answers the last row drawn at the end.
  window.__scrollRun = async () => {
    const bottom = document.documentElement.scrollHeight - innerHeight;
    const step = 70;
    for (let y = 0; y <= bottom; y += step * 40) { scrollTo(0, y); await window.__nextFrame(); }
    for (let y = bottom; y >= 0; y -= step * 40) { scrollTo(0, y); await window.__nextFrame(); }
    for (let y = 0; y < 4000; y += step) { scrollTo(0, y); await window.__nextFrame(); }
    scrollTo(0, bottom); await window.__nextFrame(); await window.__nextFrame();
    const last = window.__lastDrawn();
    scrollTo(0, 0); await window.__nextFrame(); await window.__nextFrame();
    return last;
  };

  // A text typed into a field the way the browser reports typing to the page.
  window.__type = (input, text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  // The search box scrolled as __scrollRun scrolls the page; answers the last
  // hit drawn at the end.
  window.__boxScrollRun = async (box) => {
    const bottom = box.scrollHeight - box.clientHeight;
    const drawn = () => Math.max(-1, ...[...box.querySelectorAll("[role=option]")].map((o) => Number(o.getAttribute("aria-posinset")) - 1));
    for (let y = 0; y <= bottom; y += 2800) { box.scrollTop = y; await window.__nextFrame(); }
    for (let y = bottom; y >= 0; y -= 2800) { box.scrollTop = y; await window.__nextFrame(); }
    for (let y = 0; y < 4000; y += 70) { box.scrollTop = y; await window.__nextFrame(); }
    box.scrollTop = bottom; await window.__nextFrame(); await window.__nextFrame();
    const last = drawn();
    box.scrollTop = 0; await window.__nextFrame(); await window.__nextFrame();
    return last;
  };

  // The bare palette: the box and one hit cloned from the page's palette and
  // put in the open palette in place of ours (the same dialog over the same
  // screen), the hits asked of the bridge, and absolutely placed rows for the
  // hits in view rewritten by the box's scroll handler (the same row height
  // and overscan).
  window.__barePalette = async (box_html, option_html, query, row_height, box_height, overscan) => {
    const holder = document.createElement("div");
    holder.innerHTML = box_html;
    const box = holder.firstElementChild;
    const list = box.querySelector("[role=listbox]");
    list.replaceChildren();
    holder.innerHTML = "<ul>" + option_html + "</ul>";
    const template = holder.querySelector("li");
    template.classList.remove("bg-accent");
    document.querySelector(".global-search-palette").append(box);
    const started = performance.now();
    const answer = await window.__SHELL__.invoke("search_global", { query });
    const hits = Array.isArray(answer) ? answer : answer.data;
    list.style.height = hits.length * row_height + "px";
    const shown = Math.ceil(box_height / row_height) + 1 + 2 * overscan;
    const rows = [];
    for (let i = 0; i < Math.min(shown, hits.length); i++) {
      const row = template.cloneNode(true);
      const [kind, text] = row.children;
      rows.push({ row, kind, text });
      list.append(row);
    }
    let drawn = -1;
    const draw = () => {
      const first = Math.max(0, Math.min(hits.length - rows.length, Math.floor(box.scrollTop / row_height) - overscan));
      if (first === drawn) return;
      drawn = first;
      rows.forEach((r, offset) => {
        const index = first + offset;
        const hit = hits[index];
        r.row.style.top = index * row_height + "px";
        r.row.setAttribute("aria-posinset", String(index + 1));
        r.row.setAttribute("aria-setsize", String(hits.length));
        r.row.id = "bare-" + hit.entityType + ":" + hit.entityId;
        r.kind.textContent = hit.entityType;
        r.text.replaceChildren();
        const title = document.createElement("bdi");
        title.textContent = hit.title;
        r.text.append(title);
        if (hit.subtitle) {
          const subtitle = document.createElement("bdi");
          subtitle.textContent = hit.subtitle;
          r.text.append(" — ", subtitle);
        }
      });
    };
    draw();
    box.addEventListener("scroll", draw, { passive: true });
    while (!box.querySelector("[role=option]")) await window.__nextFrame();
    return { box_id: (box.id = "bare-palette"), hits: hits.length, first: performance.now() - started };
  };

  // The bare side: the list's wrapper, header and one row cloned from what
  // the page drew, the clients asked of the bridge as the page asks them, and
  // a fixed set of rows whose cells a scroll handler rewrites for the rows in
  // view (the same row height, overscan and spacer rows as the page's list).
  window.__bareList = async (wrapper_html, row_html, row_height, overscan) => {
    const answer = await window.__SHELL__.invoke("client_list", { input: { includeArchived: false } });
    const clients = Array.isArray(answer) ? answer : answer.data;
    const main = document.getElementById("main-content");
    for (const child of main.children) child.style.display = "none";
    const holder = document.createElement("div");
    holder.innerHTML = wrapper_html;
    const wrapper = holder.firstElementChild;
    const table = wrapper.querySelector("table");
    table.setAttribute("aria-rowcount", String(clients.length + 1));
    const body = table.querySelector("tbody");
    body.replaceChildren();
    const before = document.createElement("tr");
    const after = document.createElement("tr");
    before.setAttribute("aria-hidden", "true");
    after.setAttribute("aria-hidden", "true");
    holder.innerHTML = "<table><tbody>" + row_html + "</tbody></table>";
    const template = holder.querySelector("tr");
    const shown = Math.ceil(innerHeight / row_height) + 2 * overscan;
    const rows = [];
    for (let i = 0; i < Math.min(shown, clients.length); i++) {
      const row = template.cloneNode(true);
      const cells = row.children;
      rows.push({ row, link: cells[0].querySelector("a"), name: cells[0].querySelector("bdi"), number: cells[1].firstElementChild, phone: cells[2].firstElementChild });
    }
    body.append(before, ...rows.map((r) => r.row), after);
    let drawn = -1;
    const draw = () => {
      const top = body.getBoundingClientRect().top;
      const first = Math.min(clients.length, Math.max(0, Math.floor(-top / row_height) - overscan));
      const last = Math.min(clients.length, first + shown);
      if (first === drawn) return;
      drawn = first;
      before.style.height = first * row_height + "px";
      before.style.display = first > 0 ? "" : "none";
      after.style.height = (clients.length - last) * row_height + "px";
      after.style.display = last < clients.length ? "" : "none";
      rows.forEach((r, offset) => {
        const index = first + offset;
        const client = clients[index];
        if (!client) { r.row.style.display = "none"; return; }
        r.row.style.display = "";
        r.row.setAttribute("data-index", String(index));
        r.row.setAttribute("aria-rowindex", String(index + 2));
        r.link.setAttribute("href", "/clients/" + encodeURIComponent(client.id));
        r.name.textContent = client.fullName;
        r.number.textContent = client.internalNumber;
        r.phone.textContent = client.primaryPhone ?? "—";
      });
    };
    main.append(wrapper);
    scrollTo(0, 0);
    draw();
    addEventListener("scroll", draw, { passive: true });
    return clients.length;
  };
`;

const summary = (gaps) => {
  const sorted = [...gaps].sort((a, b) => a - b);
  return { frames: gaps.length, longest: sorted.at(-1) ?? 0, median: sorted[Math.floor(sorted.length / 2)] ?? 0 };
};
const ms = (v) => `${v.toFixed(1)} ms`.padStart(10);
const ratio = (ours, bare) => `${(ours / bare).toFixed(2)}x`.padStart(8);

// The page's list: its row height and overscan (ui/src/features/clients).
const ROW_HEIGHT = 45;
const OVERSCAN = 10;
// The palette's: a hit's height, the box's greatest height, the overscan (ui/src/features/search).
const OPTION_HEIGHT = 36;
const BOX_HEIGHT = 320;
const OPTION_OVERSCAN = 8;
// One letter of every client's name.
const QUERY = "م";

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
    // A first pass warms what both sides share (the glyphs and words of every
    // name, the compiled scripts): measured, the side that scrolled first
    // would pay for both.
    await inPage(d, "return window.__scrollRun();");
    const scrolled = await inPage(d, "return window.__frames(window.__scrollRun);");
    if (!scrolled.ok) throw new Error(`scrolling: ${JSON.stringify(scrolled.error)}`);

    const [wrapper_html, row_html] = await d.executeScript(
      `const table = document.querySelector("table");
       return [table.parentElement.outerHTML.replace(/<tbody[^]*<\\/tbody>/, "<tbody></tbody>"), table.querySelector("tbody tr[data-index]").outerHTML];`,
    );

    // The palette: opened, the letter typed, the box scrolled, then closed.
    const typed = await inPage(
      d,
      `dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true }));
       while (!document.querySelector(".global-search-palette input")) await window.__nextFrame();
       await window.__nextFrame(); await window.__nextFrame();
       const input = document.querySelector(".global-search-palette input");
       return window.__frames(async () => {
         const started = performance.now();
         window.__type(input, args[0]);
         while (!document.querySelector(".global-search-palette [role=option]")) await window.__nextFrame();
         return performance.now() - started;
       });`,
      QUERY,
    );
    if (!typed.ok) throw new Error(`typing in the palette: ${JSON.stringify(typed.error)}`);
    const hits = await d.executeScript(`return Number(document.querySelector(".global-search-palette [role=option]").getAttribute("aria-setsize"))`);
    await inPage(d, `return window.__boxScrollRun(document.querySelector(".global-search-palette [role=listbox]").parentElement);`);
    const palette_scrolled = await inPage(d, `return window.__frames(() => window.__boxScrollRun(document.querySelector(".global-search-palette [role=listbox]").parentElement));`);
    if (!palette_scrolled.ok) throw new Error(`scrolling the palette: ${JSON.stringify(palette_scrolled.error)}`);
    const [box_html, option_html] = await d.executeScript(
      `const list = document.querySelector(".global-search-palette [role=listbox]");
       return [list.parentElement.outerHTML.replace(/<ul[^]*<\\/ul>/, "<ul " + [...list.attributes].map((a) => a.name + '="' + a.value + '"').join(" ") + "></ul>"), list.querySelector("[role=option]").outerHTML];`,
    );
    await inPage(
      d,
      `window.__type(document.querySelector(".global-search-palette input"), "");
       while (document.querySelector(".global-search-palette [role=listbox]")) await window.__nextFrame();
       await window.__nextFrame(); await window.__nextFrame();`,
    );

    // The bare side, on a screen with nothing else drawn.
    const bare_typed = await inPage(
      d,
      `return window.__frames(() => window.__barePalette(...args));`,
      box_html,
      option_html,
      QUERY,
      OPTION_HEIGHT,
      BOX_HEIGHT,
      OPTION_OVERSCAN,
    );
    if (!bare_typed.ok) throw new Error(`the bare palette: ${JSON.stringify(bare_typed.error)}`);
    const bare_palette_scrolled = await inPage(d, `return window.__frames(() => window.__boxScrollRun(document.getElementById("bare-palette")));`);
    if (!bare_palette_scrolled.ok) throw new Error(`scrolling the bare palette: ${JSON.stringify(bare_palette_scrolled.error)}`);
    await inPage(
      d,
      `document.getElementById("bare-palette").remove();
       const input = document.querySelector(".global-search-palette input");
       window.__type(input, "x");
       await window.__nextFrame();
       input.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
       while (document.querySelector(".global-search-palette")) await window.__nextFrame();`,
    );

    const bare_opened = await inPage(
      d,
      `history.pushState(null, "", "/bare-list");
       dispatchEvent(new PopStateEvent("popstate"));
       await window.__nextFrame(); await window.__nextFrame();
       return window.__frames(async () => {
         const started = performance.now();
         await window.__bareList(args[0], args[1], args[2], args[3]);
         while (!document.querySelector("tbody tr[data-index]")) await window.__nextFrame();
         return performance.now() - started;
       });`,
      wrapper_html,
      row_html,
      ROW_HEIGHT,
      OVERSCAN,
    );
    if (!bare_opened.ok) throw new Error(`drawing the bare list: ${JSON.stringify(bare_opened.error)}`);
    const bare_scrolled = await inPage(d, "return window.__frames(window.__scrollRun);");
    if (!bare_scrolled.ok) throw new Error(`scrolling the bare list: ${JSON.stringify(bare_scrolled.error)}`);

    const base = summary(idle.value.gaps);
    const open = summary(opened.value.gaps);
    const scroll = summary(scrolled.value.gaps);
    const bare_open = summary(bare_opened.value.gaps);
    const bare_scroll = summary(bare_scrolled.value.gaps);
    console.log(`client list, ${rows} clients (last row drawn at the bottom: index ${scrolled.value.answer}, bare ${bare_scrolled.value.answer})`);
    console.log(`  idle window:     ${base.frames} frames, longest ${ms(base.longest).trim()}, median ${ms(base.median).trim()}`);
    console.log(`                          ours        bare   ratio`);
    console.log(`  opening, first rows ${ms(opened.value.answer)}  ${ms(bare_opened.value.answer)} ${ratio(opened.value.answer, bare_opened.value.answer)}`);
    console.log(`  opening, longest    ${ms(open.longest)}  ${ms(bare_open.longest)} ${ratio(open.longest, bare_open.longest)}`);
    console.log(`  scrolling, longest  ${ms(scroll.longest)}  ${ms(bare_scroll.longest)} ${ratio(scroll.longest, bare_scroll.longest)}`);
    console.log(`  scrolling, median   ${ms(scroll.median)}  ${ms(bare_scroll.median)} ${ratio(scroll.median, bare_scroll.median)}`);
    console.log(`  scrolling, frames   ${String(scroll.frames).padStart(10)}  ${String(bare_scroll.frames).padStart(10)}`);
    const type = summary(typed.value.gaps);
    const bare_type = summary(bare_typed.value.gaps);
    const box = summary(palette_scrolled.value.gaps);
    const bare_box = summary(bare_palette_scrolled.value.gaps);
    console.log(`search palette, "${QUERY}": ${hits} hits (last hit drawn at the bottom: index ${palette_scrolled.value.answer}, bare ${bare_palette_scrolled.value.answer})`);
    console.log(`                          ours        bare   ratio`);
    console.log(`  typed to first hits ${ms(typed.value.answer)}  ${ms(bare_typed.value.answer.first)} ${ratio(typed.value.answer, bare_typed.value.answer.first)}   (ours waits 250 ms after the last key)`);
    console.log(`  typing, longest     ${ms(type.longest)}  ${ms(bare_type.longest)} ${ratio(type.longest, bare_type.longest)}`);
    console.log(`  scrolling, longest  ${ms(box.longest)}  ${ms(bare_box.longest)} ${ratio(box.longest, bare_box.longest)}`);
    console.log(`  scrolling, median   ${ms(box.median)}  ${ms(bare_box.median)} ${ratio(box.median, bare_box.median)}`);
    console.log(`  scrolling, frames   ${String(box.frames).padStart(10)}  ${String(bare_box.frames).padStart(10)}`);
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
