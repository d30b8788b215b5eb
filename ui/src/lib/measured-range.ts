// Long lists whose rows are as tall as what they hold (a title that wraps, a
// day of many lines) draw only the rows in view, placed by the heights of the
// rows already drawn and an estimate of the others. Everything here is
// arithmetic on those heights: the hook that measures them is
// `useMeasuredRows`.

import { first_past } from "./first-past";
import type { RowWindow } from "./window-range";

/**
 * Where each row of a list starts, in pixels from the list's top: entry `i`
 * is the sum of the heights of the rows before `i`, each followed by `gap`;
 * the last entry is the whole list plus one gap.
 */
export function row_offsets(count: number, height_of: (index: number) => number, gap: number): Float64Array {
  const offsets = new Float64Array(Math.max(0, count) + 1);
  for (let index = 0; index < count; index++) offsets[index + 1] = offsets[index]! + Math.max(0, height_of(index)) + gap;
  return offsets;
}

/** How many rows start above `y`: the first row that starts at or below it. */
function rows_starting_before(offsets: Float64Array, y: number): number {
  return first_past(offsets.length - 1, (row) => !(offsets[row]! < y));
}

/** How many rows end at or above `y` (their slot, gap included). */
function rows_ending_by(offsets: Float64Array, y: number): number {
  return first_past(offsets.length - 1, (row) => !(offsets[row + 1]! <= y));
}

/** The row at `y` pixels below the list's top: the first whose slot ends below it, or the last row. */
export function row_at(offsets: Float64Array, y: number): number {
  return Math.max(0, Math.min(offsets.length - 2, rows_ending_by(offsets, Math.max(0, y))));
}

/**
 * The rows in view of a viewport of `viewport` pixels whose top is `offset`
 * pixels below the list's top (negative while the list starts lower down),
 * widened on each side by `overscan` rows and by the rows within
 * `overscan_px` pixels of the edge, whichever reaches further, and kept
 * inside the list. A list wholly above or below the viewport keeps its
 * nearest rows drawn.
 */
export function measured_range(offsets: Float64Array, offset: number, viewport: number, overscan: number, overscan_px = 0): RowWindow {
  const count = offsets.length - 1;
  if (count <= 0) return { first: 0, last: 0 };
  const top = Math.max(0, offset);
  const bottom = Math.max(0, offset + Math.max(0, viewport));
  const first_in_view = row_at(offsets, top);
  const end_in_view = Math.max(first_in_view + 1, rows_starting_before(offsets, bottom));
  const margin = Math.max(0, overscan_px);
  const first = Math.min(first_in_view - overscan, row_at(offsets, top - margin));
  const last = Math.max(end_in_view + overscan, rows_starting_before(offsets, bottom + margin));
  return { first: Math.max(0, first), last: Math.min(count, last) };
}
