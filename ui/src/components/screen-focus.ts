// Where the keyboard focus goes when a new screen appears (a gate screen, a
// route of the workspace): to the screen's first field when the screen put it
// there itself, else to its level-1 heading, so a keyboard or screen-reader
// user starts reading the new screen instead of the page's body or the link
// that led there.

import { useEffect, type RefObject } from "react";

/** How long a screen may take to show its heading (its data still loading). */
const HEADING_WAIT_MS = 5000;

const FIELD = "input, select, textarea";

// A screen whose code is still loading keeps the last screen in the page,
// hidden, until the new one is drawn: its heading is not the one to focus.
function shown(element: HTMLElement, screen: HTMLElement): boolean {
  for (let node: HTMLElement | null = element; node && node !== screen; node = node.parentElement) {
    if (getComputedStyle(node).display === "none") return false;
  }
  return true;
}

function heading_of(screen: HTMLElement): HTMLElement | null {
  return Array.from(screen.querySelectorAll<HTMLElement>("h1")).find((heading) => shown(heading, screen)) ?? null;
}

// A dialog open over the page (the search palette, say) holds the user: a
// screen drawn behind it, even one whose heading arrives only now, leaves the
// focus where it is. A dialog still closing (no longer data-open) does not count.
const OPEN_DIALOG = "[role=dialog][data-open], [role=alertdialog][data-open]";

function in_open_dialog(element: Element | null, screen: HTMLElement): boolean {
  return element instanceof HTMLElement && !screen.contains(element) && element.closest(OPEN_DIALOG) !== null;
}

function focus_heading(heading: HTMLElement) {
  // A heading is not focusable by itself; -1 lets it take the focus without
  // adding it to the Tab order.
  if (!heading.hasAttribute("tabindex")) heading.setAttribute("tabindex", "-1");
  heading.focus({ preventScroll: true });
}

/**
 * Moves the focus into `screen` now: leaves it on a field of the screen that
 * already has it (the form's first field, focused as it mounted), else puts it
 * on the screen's level-1 heading. A screen still loading gets the focus when
 * its heading appears, unless the user has moved the focus meanwhile. Neither
 * takes the focus out of a dialog open over the page. Returns
 * the clean-up of that wait.
 */
export function focus_screen(screen: HTMLElement): () => void {
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== screen && screen.contains(active) && active.matches(FIELD)) return () => undefined;
  if (in_open_dialog(active, screen)) return () => undefined;
  const heading = heading_of(screen);
  if (heading) {
    focus_heading(heading);
    return () => undefined;
  }
  // Whatever had the focus before the screen changed: the wait ends if the
  // user moves it away from there.
  const before = document.activeElement;
  const observer = new MutationObserver(() => {
    const now = document.activeElement;
    if ((now !== before && now !== document.body) || in_open_dialog(now, screen)) return stop();
    const appeared = heading_of(screen);
    if (appeared) {
      stop();
      focus_heading(appeared);
    }
  });
  const timer = window.setTimeout(() => stop(), HEADING_WAIT_MS);
  function stop() {
    observer.disconnect();
    window.clearTimeout(timer);
  }
  observer.observe(screen, { childList: true, subtree: true });
  return stop;
}

/** Focuses the screen held by `ref` when it mounts and whenever `key` changes. */
export function useScreenFocus(ref: RefObject<HTMLElement | null>, key?: unknown) {
  useEffect(() => {
    if (!ref.current) return undefined;
    return focus_screen(ref.current);
  }, [ref, key]);
}
