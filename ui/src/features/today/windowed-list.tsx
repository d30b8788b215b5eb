// A list of rows of one height in a box of bounded height that scrolls,
// drawing only the rows in view and a few either side. The height of each
// row is known without measuring, so the list is as tall as all its rows and
// the scroll bar tells how many there are. Every row stays reachable: by
// scrolling, and with the keyboard, because moving the focus to the next
// drawn row scrolls the box, which draws the rows beyond it. A row that holds
// the focus stays drawn however far the box is scrolled away from it.

import { useState, type FocusEvent, type ReactNode, type UIEvent } from "react";
import { cn } from "@/lib/cn";
import { window_range } from "@/lib/window-range";

/** Rows drawn beyond each edge of the box, so the focus always has a next row to move to. */
const OVERSCAN_ROWS = 8;

export function WindowedList<T>({
  items,
  rowHeight,
  maxRows,
  keyOf,
  renderRow,
  rowClassName,
  className,
}: {
  items: readonly T[];
  /** Every row's height in CSS pixels. */
  rowHeight: number;
  /** How many rows the box shows before it scrolls (a fraction shows that more follow). */
  maxRows: number;
  keyOf: (item: T) => string;
  renderRow: (item: T) => ReactNode;
  rowClassName?: (item: T) => string | undefined;
  className?: string;
}) {
  const [top_row, set_top_row] = useState(0);
  const [focused, set_focused] = useState<number | null>(null);
  const rows_in_box = Math.min(items.length, maxRows);
  const { first, last: end } = window_range(top_row * rowHeight, rows_in_box * rowHeight, items.length, rowHeight, OVERSCAN_ROWS);
  const drawn: number[] = [];
  for (let index = first; index < end; index++) drawn.push(index);
  // The focused row, kept when the box scrolled away from it; drawn in its
  // place in the list's order.
  if (focused !== null && focused < items.length && (focused < first || focused >= end)) {
    if (focused < first) drawn.unshift(focused);
    else drawn.push(focused);
  }

  const on_scroll = (event: UIEvent<HTMLDivElement>) => set_top_row(Math.floor(event.currentTarget.scrollTop / rowHeight));
  const index_of = (target: EventTarget | null) => {
    const row = target instanceof Element ? target.closest<HTMLElement>("[data-row]") : null;
    return row ? Number(row.dataset.row) : null;
  };
  const on_focus = (event: FocusEvent<HTMLUListElement>) => set_focused(index_of(event.target));
  const on_blur = (event: FocusEvent<HTMLUListElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) set_focused(null);
  };

  return (
    <div className={cn("overflow-y-auto overscroll-contain", className)} style={{ maxHeight: rows_in_box * rowHeight }} onScroll={on_scroll}>
      <ul className="relative" style={{ height: items.length * rowHeight }} onFocus={on_focus} onBlur={on_blur}>
        {drawn.map((index) => {
          const item = items[index]!;
          return (
            <li
              key={keyOf(item)}
              data-row={index}
              aria-posinset={index + 1}
              aria-setsize={items.length}
              className={cn("absolute inset-x-0 overflow-hidden", rowClassName?.(item))}
              style={{ top: index * rowHeight, height: rowHeight }}
            >
              {renderRow(item)}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
