import { describe, expect, it } from "vitest";
import { next_tab_index } from "./tabs";

describe("tab list keys", () => {
  // key, from, count, columns, right to left, to
  it.each([
    "ArrowLeft 0 6 1 rtl 1", "ArrowLeft 0 6 1 ltr 5", "ArrowRight 5 6 1 ltr 0", "ArrowDown 5 6 1 rtl 0",
    "ArrowDown 4 5 2 rtl 0", "ArrowDown 3 5 2 rtl 1", "ArrowUp 1 5 2 rtl 3", "ArrowUp 0 5 2 rtl 4",
    "ArrowUp 2 3 3 ltr 2", "ArrowDown 1 3 3 ltr 1", "Home 4 6 2 rtl 0", "End 1 6 2 ltr 5", "Enter 1 6 2 ltr 1",
  ])("%s", (row) => {
    const [key, from, count, columns, direction, to] = row.split(" ");
    expect(next_tab_index(key!, Number(from), Number(count), Number(columns), direction === "rtl")).toBe(Number(to));
  });
});
