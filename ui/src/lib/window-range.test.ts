import { describe, expect, it } from "vitest";
import { scroll_to_row, window_range, window_slots } from "./window-range";

describe("window_range", () => {
  // Rows of 45 px, a viewport of 800 px, 10 rows of overscan.
  it.each([
    ["the top of a long list", 0, 20000, { first: 0, last: 28 }],
    ["a row cut at the top and one at the bottom", 110, 20000, { first: 0, last: 31 }],
    ["the middle", 45 * 12000, 20000, { first: 11990, last: 12028 }],
    ["the last screen", 45 * 20000 - 800, 20000, { first: 19972, last: 20000 }],
    ["scrolled past the end (an elastic scroll)", 45 * 20000 + 500, 20000, { first: 19990, last: 20000 }],
    ["scrolled above the start", -300, 20000, { first: 0, last: 28 }],
    ["a list shorter than the viewport", 0, 3, { first: 0, last: 3 }],
    ["an empty list", 0, 0, { first: 0, last: 0 }],
  ])("%s", (_, offset, count, expected) => {
    expect(window_range(offset, 800, count, 45, 10)).toEqual(expected);
  });

  it("covers every row in view at every scroll position, so scrolling never shows a gap, and fits its slots", () => {
    for (let offset = 0; offset <= 45 * 500 - 560; offset += 7) {
      const { first, last } = window_range(offset, 560, 500, 45, 2);
      expect(first * 45).toBeLessThanOrEqual(offset);
      expect(last * 45).toBeGreaterThanOrEqual(offset + 560);
      expect(last - first).toBeLessThanOrEqual(window_slots(560, 45, 2));
    }
  });
});

describe("scroll_to_row", () => {
  // Rows of 36 px in a box of 320 px scrolled to 360 (rows 10 to 18 in full view).
  it.each([
    ["a row in full view leaves the box where it is", 12, 360],
    ["a row above comes in at the top", 4, 144],
    ["a row cut at the top comes in at the top", 9, 324],
    ["a row cut at the bottom comes in at the bottom", 19, 400],
    ["a row far below comes in at the bottom", 500, 500 * 36 + 36 - 320],
    ["the first row scrolls to the start", 0, 0],
  ])("%s", (_, index, expected) => {
    expect(scroll_to_row(360, index, 36, 320)).toBe(expected);
  });
});
