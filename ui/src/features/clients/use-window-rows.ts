import { useEffect, useState, type RefObject } from "react";

const OVERSCAN = 10;

function range(body: HTMLElement | null, count: number, row_height: number): { first: number; last: number } {
  if (!body) return { first: 0, last: Math.min(count, 40) };
  const top = body.getBoundingClientRect().top;
  const first = Math.max(0, Math.floor(-top / row_height) - OVERSCAN);
  const shown = Math.ceil(window.innerHeight / row_height) + 2 * OVERSCAN;
  return { first: Math.min(first, count), last: Math.min(count, first + shown) };
}

/**
 * The rows of a long table that the window shows (and a few around them), for
 * rows of one fixed height in a page that scrolls as a whole. Scrolling and
 * resizing recompute it; a row that takes the focus is scrolled into view by
 * the browser, which brings its neighbours in, so the keyboard reaches every row.
 */
export function useWindowRows(body: RefObject<HTMLElement | null>, count: number, row_height: number): { first: number; last: number } {
  const [shown, set_shown] = useState(() => ({ first: 0, last: Math.min(count, 40) }));
  useEffect(() => {
    let frame = 0;
    const update = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const next = range(body.current, count, row_height);
        set_shown((current) => (current.first === next.first && current.last === next.last ? current : next));
      });
    };
    update();
    window.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
    };
  }, [body, count, row_height]);
  return { first: Math.min(shown.first, count), last: Math.min(shown.last, count) };
}
