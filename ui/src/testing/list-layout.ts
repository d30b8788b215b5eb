// jsdom lays nothing out: this stands in for the browser's layout of a list
// drawn a part at a time in a page that scrolls. Laid out before the list is
// drawn, the element that matches `selector` starts at the page's top and its
// rows (its children) are stacked from there, each after its top margin, at
// the height `height_of` gives; the page is scrolled by `scroll_to` and by the
// page's own `window.scrollBy`, each of which sends the window's scroll event.

import { act } from "@testing-library/react";
import { vi } from "vitest";

const box = (top: number, height: number): DOMRect => ({ top, bottom: top + height, height, left: 0, right: 0, width: 0, x: 0, y: top, toJSON: () => ({}) });

export interface ListLayout {
  /** Scrolls the page so that the viewport's top is `offset` pixels below the list's top. */
  scroll_to: (offset: number) => void;
  /** Where the viewport's top is, in pixels from the list's top. */
  offset: () => number;
  /** The row of index `index` in the page (its `data-row`), if drawn. */
  row: (index: number) => HTMLElement | null;
  /** The indices of the rows drawn, in the page's order. */
  drawn: () => number[];
  /** The scrolls the page asked for itself. */
  scrolled_by: number[];
}

export function lay_out_list(selector: string, height_of: (row: HTMLElement) => number): ListLayout {
  let scroll = 0;
  const scrolled_by: number[] = [];
  const original = HTMLElement.prototype.getBoundingClientRect;
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    if (this.matches(selector)) return box(-scroll, 0);
    const list = this.parentElement;
    if (!list?.matches(selector)) return original.call(this);
    let y = -scroll;
    for (const child of Array.from(list.children) as HTMLElement[]) {
      y += Number.parseFloat(child.style.marginTop) || 0;
      const height = height_of(child);
      if (child === this) return box(y, height);
      y += height;
    }
    return box(0, 0);
  });
  const moved = () => act(() => void window.dispatchEvent(new Event("scroll")));
  vi.spyOn(window, "scrollBy").mockImplementation(((options: ScrollToOptions) => {
    scroll += options.top ?? 0;
    scrolled_by.push(options.top ?? 0);
    window.dispatchEvent(new Event("scroll"));
  }) as typeof window.scrollBy);
  return {
    scroll_to: (offset) => {
      scroll = offset;
      moved();
    },
    offset: () => scroll,
    row: (index) => document.querySelector<HTMLElement>(`${selector} > [data-row="${index}"]`),
    drawn: () => Array.from(document.querySelector(selector)?.children ?? [], (child) => Number(child.getAttribute("data-row"))),
    scrolled_by,
  };
}
