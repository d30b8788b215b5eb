import { useMemo, useSyncExternalStore, type RefObject } from "react";
import { same_window, window_range, window_slots, type RowWindow } from "@/lib/window-range";

const OVERSCAN = 10;

/**
 * The rows of a long table that the window shows (and a few around them), for
 * rows of one fixed height in a page that scrolls as a whole. Scrolling and
 * resizing recompute it; a row that takes the focus is scrolled into view by
 * the browser, which brings its neighbours in, so the keyboard reaches every row.
 *
 * `slots` numbers the rows for reuse (see `window_slots`): a row keeps its
 * element while it stays in view, and the elements of the rows that left are
 * filled with the rows that came in, rather than new ones made. A focused row
 * that leaves the window (scrolled away by the wheel or the scroll bar) gives
 * up the focus first, as it would if its element were removed, so its element
 * never goes on holding the focus for another client.
 *
 * The window is read as an outside store: React draws a change of it at once,
 * before the frame that shows the new scroll position is painted. Drawn a frame
 * later, through the scheduler, a fast scroll shows empty space where the rows
 * belong and the late rows make that frame longer still.
 */
export interface WindowRows extends RowWindow {
  slots: number;
}

export function useWindowRows(body: RefObject<HTMLElement | null>, count: number, row_height: number): WindowRows {
  const store = useMemo(() => new WindowStore(body, count, row_height), [body, count, row_height]);
  return useSyncExternalStore(store.subscribe, store.snapshot);
}

class WindowStore {
  private shown: WindowRows | undefined;

  constructor(
    private readonly body: RefObject<HTMLElement | null>,
    private readonly count: number,
    private readonly row_height: number,
  ) {}

  // The row that has just taken the focus, until the scroll that brings it into
  // view is seen.
  private focused: number | null = null;

  readonly subscribe = (changed: () => void) => {
    const moved = () => {
      this.focused = null;
      this.release_focus(this.snapshot());
      changed();
    };
    // The browser scrolls a row that takes the focus into view, but its scroll
    // event comes only with the next frame. On a busy machine several Tab presses
    // can land before it, and a press past the last drawn row would leave the
    // table. So a row taking the focus draws its neighbours at once, placed as
    // the browser is about to scroll.
    const focus_moved = (event: FocusEvent) => {
      const row = event.target instanceof HTMLElement ? event.target.closest("tr[data-index]") : null;
      if (!row || !this.body.current?.contains(row)) return;
      this.focused = Number(row.getAttribute("data-index"));
      changed();
    };
    window.addEventListener("scroll", moved, { passive: true });
    window.addEventListener("resize", moved);
    document.addEventListener("focusin", focus_moved);
    return () => {
      window.removeEventListener("scroll", moved);
      window.removeEventListener("resize", moved);
      document.removeEventListener("focusin", focus_moved);
    };
  };

  private release_focus(next: RowWindow) {
    const focused = document.activeElement;
    const row = focused instanceof HTMLElement ? focused.closest("tr[data-index]") : null;
    if (!row || !this.body.current?.contains(row)) return;
    const index = Number(row.getAttribute("data-index"));
    if (index < next.first || index >= next.last) (focused as HTMLElement).blur();
  }

  // The same object while the same rows are in view, so an unchanged window
  // draws nothing.
  readonly snapshot = (): WindowRows => {
    let offset = this.body.current ? -this.body.current.getBoundingClientRect().top : 0;
    if (this.focused !== null) {
      const top = this.focused * this.row_height;
      offset = Math.min(Math.max(offset, top + this.row_height - window.innerHeight), top);
    }
    const next = window_range(offset, window.innerHeight, this.count, this.row_height, OVERSCAN);
    const slots = window_slots(window.innerHeight, this.row_height, OVERSCAN);
    if (!this.shown || !same_window(this.shown, next) || this.shown.slots !== slots) this.shown = { ...next, slots };
    return this.shown;
  };
}
