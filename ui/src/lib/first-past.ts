// A binary search over anything ordered by an index: the rows of a list by
// where they start, the days of an agenda by their dates.

/**
 * The first index from 0 up to `end` at which `past` holds, or `end` where it
 * holds at none: `past` must hold, once it holds, at every later index.
 */
export function first_past(end: number, past: (index: number) => boolean): number {
  let low = 0;
  let high = end;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (past(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}
