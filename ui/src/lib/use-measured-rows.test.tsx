import { describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { lay_out_list } from "@/testing/list-layout";
import { measured_range, row_at, row_offsets } from "./measured-range";
import { useMeasuredRows } from "./use-measured-rows";

describe("measured_range", () => {
  // Ten rows of 100 px but the fourth of 400, with 10 px between rows: the
  // fourth spans 300 to 710 (gap included), the fifth starts at 710.
  const offsets = row_offsets(10, (index) => (index === 3 ? 400 : 100), 10);
  it.each([
    ["the top, one row of overscan", 0, 250, 1, { first: 0, last: 4 }],
    ["inside the tall row", 400, 200, 0, { first: 3, last: 4 }],
    ["a row cut at each edge", 650, 250, 0, { first: 3, last: 6 }],
    ["the last screen", 1200, 200, 2, { first: 6, last: 10 }],
    ["below the list's end (the list above the view)", 5000, 200, 2, { first: 7, last: 10 }],
    ["above the list's start (the list below the view)", -900, 200, 2, { first: 0, last: 3 }],
    ["a view that ends where a row starts leaves that row out", 0, 110, 0, { first: 0, last: 1 }],
    ["one pixel more takes it in", 0, 111, 0, { first: 0, last: 2 }],
    ["a view that starts where a row starts begins at that row", 740, 100, 0, { first: 4, last: 5 }],
  ])("%s", (_, offset, viewport, overscan, expected) => {
    expect(measured_range(offsets, offset, viewport, overscan)).toEqual(expected);
  });

  // A row's slot ends where the next row starts: a point on that edge is in the next row.
  it.each([
    [0, 0],
    [109, 0],
    [110, 1],
    [739, 3],
    [740, 4],
    [-50, 0],
    [1_000_000, 9],
  ])("the point %i px down is in row %i", (y, row) => {
    expect(row_at(offsets, y)).toBe(row);
  });

  // Overscan by pixels: 300 rows of 50 px but rows 100 to 109 of 1,500 px (a
  // busy day): row 101 spans 6,500 to 8,000.
  const days = row_offsets(300, (index) => (index >= 100 && index < 110 ? 1500 : 50), 0);
  it.each([
    ["short rows: the pixels reach further than the rows", days, 1000, 200, 1, 200, { first: 16, last: 28 }],
    ["tall rows: one row each side, however many pixels they span", days, 6600, 800, 1, 200, { first: 100, last: 103 }],
    ["tall rows: the rows reach further than the pixels", days, 6600, 800, 3, 200, { first: 98, last: 105 }],
    ["no pixels: the rows alone, as before", days, 1000, 200, 2, 0, { first: 18, last: 26 }],
    ["the pixels kept inside the list", days, 0, 100, 0, 400, { first: 0, last: 10 }],
  ])("%s", (_, offsets, offset, viewport, overscan, overscan_px, expected) => {
    expect(measured_range(offsets, offset, viewport, overscan, overscan_px)).toEqual(expected);
  });

  it("is empty for an empty list, and counts a gap after every row", () => {
    expect(measured_range(row_offsets(0, () => 50, 8), 0, 500, 3)).toEqual({ first: 0, last: 0 });
    expect(Array.from(offsets.slice(0, 6))).toEqual([0, 110, 220, 330, 740, 850]);
  });

  it("covers the whole view at every scroll position", () => {
    const uneven = row_offsets(300, (index) => 40 + ((index * 37) % 90), 0);
    for (let offset = 0; offset < uneven[300]! - 560; offset += 13) {
      const { first, last } = measured_range(uneven, offset, 560, 0);
      expect(uneven[first]).toBeLessThanOrEqual(offset);
      expect(uneven[last]).toBeGreaterThanOrEqual(offset + 560);
    }
  });
});

// Rows of a button each, estimated at 50 px; the rows named in `tall` are 200 px.
function Rows({ names, estimateOf = estimate }: { names: string[]; estimateOf?: (index: number) => number }) {
  const { rows, after, list } = useMeasuredRows<HTMLUListElement>(names, estimateOf);
  return (
    <ul {...list} data-testid="rows" style={{ paddingBottom: after }}>
      {rows.map(({ index, space }) => (
        <li key={names[index]} data-row={index} style={{ marginTop: space }}>
          <button type="button">{names[index]}</button>
        </li>
      ))}
    </ul>
  );
}
const estimate = () => 50;
const names = (count: number) => Array.from({ length: count }, (_, i) => `row ${i}`);
const tall = (rows: number[]) => (row: HTMLElement) => (rows.includes(Number(row.dataset.row)) ? 200 : 50);
const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

// jsdom's window is 768 px high.
describe("useMeasuredRows", () => {
  it("draws the rows in view and four either side, in order, and keeps the others' space", () => {
    const layout = lay_out_list("[data-testid=rows]", tall([]));
    render(<Rows names={names(1000)} />);
    expect(layout.drawn()).toEqual(range(0, 20));
    layout.scroll_to(50 * 500);
    expect(layout.drawn()).toEqual(range(496, 520));
    expect(layout.row(496)!.style.marginTop).toBe(`${50 * 496}px`);
    expect(screen.getByTestId("rows").style.paddingBottom).toBe(`${50 * (1000 - 520)}px`);
    layout.scroll_to(50 * 1000 - 768);
    expect(layout.drawn().at(-1)).toBe(999);
    expect(screen.getByTestId("rows").style.paddingBottom).toBe("0px");
  });

  it("draws short rows as far as 200 px beyond each edge of the view, tall ones four rows beyond", () => {
    // Rows of 20 px: the view (768 px) at 10,000 px shows rows 500 to 538; ten rows make 200 px.
    const short = lay_out_list("[data-testid=rows]", () => 20);
    const { unmount } = render(<Rows names={names(1000)} estimateOf={() => 20} />);
    short.scroll_to(10000);
    expect(short.drawn()).toEqual(range(490, 549));
    unmount();
    vi.restoreAllMocks();
    // Rows of 1,500 px, as a busy day of the agenda: rows 6 and 7 in view.
    const tall = lay_out_list("[data-testid=rows]", () => 1500);
    render(<Rows names={names(100)} estimateOf={() => 1500} />);
    tall.scroll_to(10000);
    expect(tall.drawn()).toEqual(range(2, 12));
  });

  it("leaves the rows drawn while a scroll stays a row inside their edges, then draws the full overscan again", () => {
    const layout = lay_out_list("[data-testid=rows]", tall([]));
    render(<Rows names={names(1000)} />);
    // The view (768 px) at 150 px shows rows 3 to 18: rows 0 to 19 still reach a row past it.
    layout.scroll_to(150);
    expect(layout.drawn()).toEqual(range(0, 20));
    // At 200 px row 19 is in view, the last drawn: four rows past each edge again.
    layout.scroll_to(200);
    expect(layout.drawn()).toEqual(range(0, 24));
    // Up again a few rows: the rows drawn still reach past the view.
    layout.scroll_to(50 * 500);
    layout.scroll_to(50 * 500 - 120);
    expect(layout.drawn()).toEqual(range(496, 520));
    // Scrolled down and up in small steps, every row in view and the one past
    // each edge is drawn at every step, while a redraw comes once in several rows.
    let windows = 0;
    let last = "";
    for (const offset of [...range(0, 200), ...range(0, 200).reverse()].map((step) => 30 * step)) {
      layout.scroll_to(offset);
      const drawn = layout.drawn();
      const first_in_view = Math.floor(offset / 50);
      const last_in_view = Math.ceil((offset + 768) / 50) - 1;
      expect(drawn[0]).toBeLessThanOrEqual(Math.max(0, first_in_view - 1));
      expect(drawn.at(-1)).toBeGreaterThanOrEqual(last_in_view + 1);
      if (drawn.join() !== last) windows++;
      last = drawn.join();
    }
    // 400 steps of 30 px pass 240 rows, down and up: a redraw at every row would be 240.
    expect(windows).toBeLessThan(100);
  });

  it("places the rows by their measured heights, and keeps what is in view still when rows above it prove taller", () => {
    const layout = lay_out_list("[data-testid=rows]", tall([491, 493, 505]));
    render(<Rows names={names(1000)} />);
    layout.scroll_to(50 * 500);
    // Row 505 is drawn below row 504 at its own height: row 506 starts 200 px after it.
    expect(layout.row(506)!.getBoundingClientRect().top - layout.row(505)!.getBoundingClientRect().top).toBe(200);
    const reading = layout.row(500)!.getBoundingClientRect().top;
    // A scroll of 300 px up draws rows 490 to 495, two of them taller than counted.
    layout.scroll_to(layout.offset() - 300);
    expect(layout.scrolled_by).toEqual([300]);
    expect(layout.row(500)!.getBoundingClientRect().top).toBe(reading + 300);
    // Measured once, a row keeps its height: scrolling back and forth moves nothing more.
    layout.scroll_to(0);
    layout.scroll_to(50 * 480);
    layout.scroll_to(50 * 490);
    expect(layout.scrolled_by).toEqual([300]);
  });

  it("keeps a focused row drawn, in its place and focused, however far the page scrolls from it", () => {
    const layout = lay_out_list("[data-testid=rows]", tall([]));
    render(<Rows names={names(1000)} />);
    const button = screen.getByRole("button", { name: "row 5" });
    act(() => button.focus());
    layout.scroll_to(50 * 500);
    expect(layout.drawn()).toEqual([5, ...range(496, 520)]);
    expect(document.activeElement).toBe(button);
    // The rows between are counted: the window's rows are where they belong.
    expect(layout.row(496)!.getBoundingClientRect().top).toBe(50 * 496 - 50 * 500);
    act(() => button.blur());
    expect(layout.drawn()).toEqual(range(496, 520));
  });

  it("reaches every row with Tab alone, in order, as the page follows the focus", async () => {
    const layout = lay_out_list("[data-testid=rows]", tall([7, 30]));
    const user = userEvent.setup();
    render(<Rows names={names(40)} />);
    const reached: string[] = [];
    for (let i = 0; i < 40; i++) {
      await user.tab();
      reached.push(document.activeElement?.textContent ?? "");
      // The browser brings the focused element into view.
      const row = document.activeElement!.closest("li")!.getBoundingClientRect();
      if (row.bottom > window.innerHeight) layout.scroll_to(layout.offset() + row.bottom - window.innerHeight);
    }
    expect(reached).toEqual(names(40));
    expect(layout.drawn()).not.toContain(0);
  });

  it("keeps the heights it measured for the next answer of the same rows", () => {
    const layout = lay_out_list("[data-testid=rows]", tall([2]));
    const { rerender } = render(<Rows names={names(1000)} />);
    rerender(<Rows names={["new", ...names(1000)]} />);
    // "row 2" is now the fourth row, counted at the 200 px it measured: the
    // rows after it start 150 px lower than the estimate alone would put them.
    layout.scroll_to(50 * 500);
    expect(layout.drawn()[0]).toBe(493);
    expect(layout.row(493)!.style.marginTop).toBe(`${50 * 492 + 200}px`);
  });
});
