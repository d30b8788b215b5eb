// Today's hearings and tasks of the day, in the page's own scroll: a large
// office has hundreds of each on one day, and drawing every row held the
// window for a third of a second as Today's answers landed. Only the rows in
// view and a few either side are drawn, with the others' space kept, so the
// page is as long as every row would make it (`useMeasuredRows`).
//
// A day of a few dozen rows is drawn whole, as it always was: drawn in part,
// each row measured once drawn moved the rows below it and the page was laid
// out twice before its first frame, which cost an office's Today more than
// drawing the rest. The rows are the same elements either way, so a list that
// grows or shrinks past that size keeps its rows and the focus.

import { useMemo, type CSSProperties, type ReactNode } from "react";
import { useMeasuredRows } from "@/lib/use-measured-rows";

/** Up to this many rows, every row is drawn. */
const WHOLE_ROWS = 60;

/** What a drawn row's list item carries: its place in the list, and the space of the rows not drawn above it. */
export interface DayRowProps {
  "data-row": number;
  "aria-posinset": number;
  "aria-setsize": number;
  style: CSSProperties | undefined;
}

export function DayRows<T>({ items, keyOf, estimate, className, children }: {
  items: readonly T[];
  keyOf: (item: T) => string;
  /** A row's height before it is measured (given once, the same function on every render). */
  estimate: () => number;
  className: string;
  /** The row's list item, with `row` spread on it. */
  children: (item: T, row: DayRowProps) => ReactNode;
}) {
  const keys = useMemo(() => items.map(keyOf), [items, keyOf]);
  const measured = useMeasuredRows<HTMLUListElement>(keys, estimate);
  const { list } = measured;
  const whole = items.length <= WHOLE_ROWS;
  const rows = whole ? items.map((_, index) => ({ index, space: 0 })) : measured.rows;
  const after = whole ? 0 : measured.after;
  return (
    <ul {...list} className={className} style={after > 0 ? { paddingBottom: after } : undefined}>
      {rows.map(({ index, space }) =>
        children(items[index]!, {
          "data-row": index,
          "aria-posinset": index + 1,
          "aria-setsize": items.length,
          style: space > 0 ? { marginTop: space } : undefined,
        }),
      )}
    </ul>
  );
}
