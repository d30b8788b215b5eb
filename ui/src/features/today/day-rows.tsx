// Today's hearings and tasks of the day, in the page's own scroll: a large
// office has hundreds of each on one day, and drawing every row held the
// window for a third of a second as Today's answers landed. Only the rows in
// view and a few either side are drawn, with the others' space kept, so the
// page is as long as every row would make it (`useMeasuredRows`).

import { useMemo, type CSSProperties, type ReactNode } from "react";
import { useMeasuredRows } from "@/lib/use-measured-rows";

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
  const { rows, after, list } = useMeasuredRows<HTMLUListElement>(keys, estimate);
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
