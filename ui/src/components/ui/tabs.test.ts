import { describe, expect, it } from "vitest";
import { next_tab_index } from "./tabs";

describe("tab list keys", () => {
  // [key, from, count, columns, rtl, to]
  it.each([
    ["ArrowLeft", 0, 6, 1, true, 1],
    ["ArrowLeft", 0, 6, 1, false, 5],
    ["ArrowRight", 5, 6, 1, false, 0],
    ["ArrowDown", 5, 6, 1, true, 0],
    ["ArrowDown", 4, 5, 2, true, 0],
    ["ArrowDown", 3, 5, 2, true, 1],
    ["ArrowUp", 1, 5, 2, true, 3],
    ["ArrowUp", 0, 5, 2, true, 4],
    ["ArrowUp", 2, 3, 3, false, 2],
    ["ArrowDown", 1, 3, 3, false, 1],
    ["Home", 4, 6, 2, true, 0],
    ["End", 1, 6, 2, false, 5],
    ["Enter", 1, 6, 2, false, 1],
  ] as const)("%s from %i of %i in %i columns (rtl %s) goes to %i", (key, from, count, columns, rtl, to) => {
    expect(next_tab_index(key, from, count, columns, rtl)).toBe(to);
  });
});
