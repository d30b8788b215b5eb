// Long lists whose rows all have one height draw only the rows a scrolled view
// shows, with a few more on each side, so that a small scroll or the next Tab
// finds its row already drawn. Everything here is arithmetic on the scroll
// position: no row is measured.

/** Rows `first` (included) to `last` (excluded) of a list. */
export interface RowWindow {
  first: number;
  last: number;
}

/**
 * The rows in view of a viewport of `viewport` pixels scrolled `offset`
 * pixels into a list of `count` rows of `row_height` pixels, widened by
 * `overscan` rows on each side and kept inside the list.
 */
export function window_range(offset: number, viewport: number, count: number, row_height: number, overscan: number): RowWindow {
  if (count <= 0 || row_height <= 0) return { first: 0, last: 0 };
  const top = Math.min(count, Math.floor(Math.max(0, offset) / row_height));
  // The rows that cross the viewport: a row cut at the top and one at the bottom.
  const bottom = Math.ceil((Math.max(0, offset) + Math.max(0, viewport)) / row_height);
  const first = Math.min(count, Math.max(0, top - overscan));
  const last = Math.min(count, Math.max(first, bottom + overscan));
  return { first, last };
}

/**
 * The scroll position that brings row `index` fully into a viewport of
 * `viewport` pixels now scrolled to `offset`, moving as little as possible:
 * unchanged when the row is already in full view.
 */
export function scroll_to_row(offset: number, index: number, row_height: number, viewport: number): number {
  const top = index * row_height;
  if (top < offset) return top;
  if (top + row_height > offset + viewport) return Math.max(0, top + row_height - viewport);
  return offset;
}

/**
 * How many rows a window of a viewport of `viewport` pixels can hold at most:
 * numbering the rows by their index modulo this number gives the rows in any
 * one window distinct numbers, and a row keeps its number while it stays in
 * the window, so a list can reuse the elements of the rows that left for the
 * rows that came in.
 */
export const window_slots = (viewport: number, row_height: number, overscan: number) => Math.ceil(Math.max(0, viewport) / row_height) + 1 + 2 * overscan;

/** Whether two windows hold the same rows. */
export const same_window = (a: RowWindow, b: RowWindow) => a.first === b.first && a.last === b.last;
