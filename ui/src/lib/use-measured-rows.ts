// A long list in a page that scrolls as a whole, whose rows are as tall as
// what they show: only the rows in view and a few either side are drawn, in
// the list's order, and the space of the others is kept so that the scroll
// bar tells how long the list is. A row not drawn yet counts at an estimate
// of its height; once drawn it is measured, and its height is kept (by its
// key, so the next answer of the same list keeps it too) until it changes.
//
// When rows above the one at the view's top turn out taller or shorter than
// they were counted, the page is scrolled by the difference before the frame
// is painted, so what the user is reading stays where it was.
//
// Every row stays reachable with the keyboard: the rows beyond the view's
// edges are drawn, so Tab finds the next row in the page, and the browser
// scrolling it into view draws the rows after it. A row that holds the focus
// stays drawn in its place however far the page is scrolled away from it, so
// the focus is never lost to a scroll.
//
// The window is read as an outside store, as the clients list reads its own:
// React draws a change of it at once, before the frame that shows the new
// scroll position is painted.
//
// A list inside a box that scrolls by itself (a picker's dropdown) names that
// box: the view is then the box's, and its scroll moves the window. Such a
// list may keep one more row drawn wherever the box is scrolled (the option
// the keyboard is on, which the text field names as its active one).

import { useCallback, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type FocusEvent, type RefObject } from "react";
import { measured_range, row_at, row_offsets } from "./measured-range";
import type { RowWindow } from "./window-range";

// Drawn beyond each edge of the view: four rows, and more when those are
// short, as far as 200 px. A jump (the End key, the scroll bar dragged to the
// end) lands among rows counted at their estimate; drawn and measured, they
// move the list's end, and the rows already drawn beyond the view are what
// keeps the page from drawing and measuring again row by row, frame after
// frame, before it settles. Fewer rows (one tall agenda day either side) made
// such a jump take several passes in one frame.
const OVERSCAN_PX = 200;
const OVERSCAN_ROWS = 4;
// The rows drawn stay as they are while they still reach this many rows past
// each edge of the view: a scroll redraws the list when its edge comes near,
// with the full overscan again, not at every row that passes. Each redraw
// repaints the rows that moved, and on a large office's agenda (a day panel
// of a hundred hearing cards beside the list) a repaint of the panel is most
// of a frame, so a scroll that redraws one time in three paints a third as
// much. One row is what keeps Tab's next row in the page.
const KEPT_ROWS = 1;

/** The attribute that holds a drawn row's index in the list, on the row's element (a child of the list's element). */
export const ROW_INDEX_ATTRIBUTE = "data-row";

export interface MeasuredRow {
  index: number;
  /** The space to leave above the row (its top margin): the rows not drawn between it and the one drawn before it. */
  space: number;
}

export interface MeasuredRows<E extends HTMLElement> {
  /** The rows to draw, in the list's order. */
  rows: readonly MeasuredRow[];
  /** The space to leave below the last row drawn: the rows not drawn after it. */
  after: number;
  /** The props of the list's element: the rows are its children, each with its index in `data-row`. */
  list: {
    ref: RefObject<E | null>;
    onFocus: (event: FocusEvent<E>) => void;
    onBlur: (event: FocusEvent<E>) => void;
  };
}

interface Snapshot extends RowWindow {
  offsets: Float64Array;
}

/**
 * `keys` names the rows in order (memoised by the screen: a new array is a
 * new list); `estimate` gives the height in CSS pixels of a row not measured
 * yet (given once, or memoised with the list).
 */
export function useMeasuredRows<E extends HTMLElement = HTMLElement>(
  keys: readonly string[],
  estimate: (index: number) => number,
  options: {
    /** The box that scrolls the list, when not the page (the ref of the same element on every render). */
    scroller?: RefObject<HTMLElement | null>;
    /** A row drawn however far the view is from it. */
    keep?: number;
    /** The rows drawn beyond each edge of the view at the least (four): a list of a few tall rows draws one. */
    overscan?: number;
  } = {},
): MeasuredRows<E> {
  const list = useRef<E | null>(null);
  const { scroller, keep, overscan = OVERSCAN_ROWS } = options;
  // The heights measured, by key, kept across answers.
  const [heights] = useState(() => new Map<string, number>());
  const store = useMemo(() => new RowsStore(list, scroller, keys, heights, estimate, overscan), [scroller, keys, heights, estimate, overscan]);
  const shown = useSyncExternalStore(store.subscribe, store.snapshot, store.snapshot);
  const [focused, set_focused] = useState<string | null>(null);

  // Before every paint: the rows just drawn are measured, and a change redraws at once.
  useLayoutEffect(() => store.measure());
  useLayoutEffect(() => store.observe(), [store]);

  // Looked up only while a row holds the focus: a map of every key would cost
  // a view of a very large office's every task (200,000 rows) its first frame.
  const focused_index = useMemo(() => {
    const index = focused === null ? -1 : keys.indexOf(focused);
    return index < 0 ? undefined : index;
  }, [keys, focused]);

  // The rows in view, and those kept wherever the view is, in the list's order.
  const kept = [focused_index, keep].filter((index): index is number => index !== undefined && index >= 0 && index < keys.length && (index < shown.first || index >= shown.last));
  kept.sort((a, b) => a - b);
  const drawn: number[] = [];
  for (const index of kept) if (index < shown.first && drawn.at(-1) !== index) drawn.push(index);
  for (let index = shown.first; index < shown.last; index++) drawn.push(index);
  for (const index of kept) if (index >= shown.last && drawn.at(-1) !== index) drawn.push(index);

  const { offsets } = shown;
  const rows: MeasuredRow[] = [];
  let end = 0;
  for (const index of drawn) {
    rows.push({ index, space: Math.max(0, offsets[index]! - end) });
    end = offsets[index + 1]!;
  }
  const after = drawn.length > 0 ? Math.max(0, offsets[keys.length]! - end) : 0;

  const onFocus = useCallback(
    (event: FocusEvent<E>) => {
      const row = row_of(event.currentTarget, event.target);
      if (row !== null) set_focused(keys[row] ?? null);
    },
    [keys],
  );
  const onBlur = useCallback((event: FocusEvent<E>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) set_focused(null);
  }, []);

  return { rows, after, list: { ref: list, onFocus, onBlur } };
}

/** The index of the row of `list` that holds `target`. */
function row_of(list: HTMLElement, target: EventTarget | null): number | null {
  let element = target instanceof Element ? target : null;
  while (element && element.parentElement !== list) element = element.parentElement;
  const value = element?.getAttribute(ROW_INDEX_ATTRIBUTE);
  return value === null || value === undefined ? null : Number(value);
}

class RowsStore {
  private offsets: Float64Array;
  private gap = 0;
  private shown: Snapshot | undefined;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly list: RefObject<HTMLElement | null>,
    private readonly scroller: RefObject<HTMLElement | null> | undefined,
    private readonly keys: readonly string[],
    private readonly heights: Map<string, number>,
    private readonly estimate: (index: number) => number,
    private readonly overscan: number,
  ) {
    this.offsets = this.count();
  }

  private count(): Float64Array {
    return row_offsets(this.keys.length, (index) => this.heights.get(this.keys[index]!) ?? this.estimate(index), this.gap);
  }

  readonly subscribe = (changed: () => void) => {
    this.listeners.add(changed);
    const box = this.scroller?.current;
    const scrolled: EventTarget = box ?? window;
    scrolled.addEventListener("scroll", changed, { passive: true });
    window.addEventListener("resize", changed);
    return () => {
      this.listeners.delete(changed);
      scrolled.removeEventListener("scroll", changed);
      window.removeEventListener("resize", changed);
    };
  };

  /** How far the view's top is below the list's top, and the view's height. */
  private view(): { offset: number; height: number } {
    const element = this.list.current;
    const box = this.scroller?.current;
    const top = element ? element.getBoundingClientRect().top : 0;
    if (box) return { offset: box.getBoundingClientRect().top - top, height: box.clientHeight };
    return { offset: -top, height: window.innerHeight };
  }

  private range() {
    const { offset, height } = this.view();
    return measured_range(this.offsets, offset, height, this.overscan, OVERSCAN_PX);
  }

  // The same object while no height changed and the rows drawn still cover
  // the view and a row past each of its edges, reaching no further past them
  // than twice the overscan (a view that shrank, a box laid out after its
  // list was drawn, draws its own rows), so a scroll within them draws nothing.
  readonly snapshot = (): Snapshot => {
    const { offset, height } = this.view();
    const shown = this.shown;
    const next = measured_range(this.offsets, offset, height, this.overscan, OVERSCAN_PX);
    if (shown && shown.offsets === this.offsets) {
      const needed = measured_range(this.offsets, offset, height, KEPT_ROWS);
      const covered = needed.first >= shown.first && needed.last <= shown.last;
      const near = shown.first >= 2 * next.first - needed.first && shown.last <= 2 * next.last - needed.last;
      if (covered && near) return shown;
    }
    if (!shown || shown.first !== next.first || shown.last !== next.last || shown.offsets !== this.offsets) this.shown = { ...next, offsets: this.offsets };
    return this.shown!;
  };

  /**
   * Reads the heights of the rows drawn. A row with no height is not laid out
   * (a hidden screen) and keeps what it had. When rows above the one at the
   * view's top changed, that row moved: the page is scrolled by as much, so
   * what is in view stays put.
   */
  measure() {
    const element = this.list.current;
    if (!element) return;
    const gap = Number.parseFloat(getComputedStyle(element).rowGap) || 0;
    let changed = gap !== this.gap;
    this.gap = gap;
    for (const row of Array.from(element.children)) {
      const value = row.getAttribute(ROW_INDEX_ATTRIBUTE);
      if (value === null) continue;
      const key = this.keys[Number(value)];
      if (key === undefined) continue;
      const height = row.getBoundingClientRect().height;
      if (height <= 0) continue;
      const before = this.heights.get(key) ?? this.estimate(Number(value));
      if (Math.abs(height - before) < 0.5) continue;
      this.heights.set(key, height);
      changed = true;
    }
    if (!changed) {
      // A box's view may have changed under a list drawn before the box was
      // laid out (a dropdown that opened): the rows it shows then are drawn
      // at once. The page's own scroll and size are followed by their events.
      const shown = this.scroller?.current ? this.shown : undefined;
      const next = shown && this.range();
      if (next && (next.first !== shown.first || next.last !== shown.last)) for (const listener of this.listeners) listener();
      return;
    }
    const { offset } = this.view();
    const before = this.offsets;
    this.offsets = this.count();
    if (offset > 0 && this.keys.length > 0) {
      const anchor = row_at(before, offset);
      const moved = this.offsets[anchor]! - before[anchor]!;
      if (Math.abs(moved) >= 0.5) (this.scroller?.current ?? window).scrollBy({ top: moved, behavior: "instant" });
    }
    for (const listener of this.listeners) listener();
  }

  /** Measures again whenever the list's box changes size: a wider window rewraps every row. */
  observe() {
    const element = this.list.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => this.measure());
    observer.observe(element);
    return () => observer.disconnect();
  }
}
