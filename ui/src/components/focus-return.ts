// Where the keyboard's place goes when a dialog closes. The control that
// opened it gets the focus back; but a save often changes what the screen
// shows under it (an empty day's "add" button gives way to the hearing just
// added), and a focused element that is removed leaves the focus on the
// page's body, where the next Tab starts again from the top. Then the focus
// moves to the first control of the nearest part of the screen that is still
// there, which is usually the new row.

const TABBABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(", ");

/** How long after a close the screen may take to redraw what the save changed. */
const REDRAW_WAIT_MS = 5000;

/** Where the focus was when a dialog opened, with the parts of the screen around it. */
export interface FocusPlace {
  element: HTMLElement;
  around: HTMLElement[];
}

export function focus_place_now(): FocusPlace | null {
  const element = document.activeElement;
  if (!(element instanceof HTMLElement) || element === document.body) return null;
  const around: HTMLElement[] = [];
  for (let node = element.parentElement; node && node !== document.body; node = node.parentElement) around.push(node);
  return { element, around };
}

/** The first of `selector` inside `root` that a user can reach (not hidden from them nor left out of the Tab order). */
export function first_of(root: ParentNode, selector: string): HTMLElement | null {
  const candidates = root.querySelectorAll<HTMLElement>(selector);
  return Array.from(candidates).find((el) => !el.closest("[hidden], [aria-hidden='true'], [inert]") && el.tabIndex !== -1) ?? null;
}

/** The first control of the nearest part of the screen around `place` that is still there. */
function first_control_near(place: FocusPlace): HTMLElement | null {
  const nearest = place.around.find((node) => node.isConnected);
  return nearest ? first_of(nearest, TABBABLE) : null;
}

/**
 * The element to give the focus back to when a dialog closes: the control
 * that opened it while it is still there, else the first control of the
 * nearest part of the screen around where it was. While the screen redraws
 * after the close, the focus follows to that control if the opener is taken
 * away, as soon as the part shows one (unless the user moved the focus).
 */
export function return_focus_to(place: FocusPlace | null): HTMLElement | null {
  if (!place) return null;
  if (!place.element.isConnected) return first_control_near(place);
  const target = place.element;
  const observer = new MutationObserver(() => {
    const active = document.activeElement;
    // The closing dialog may still hold the focus for a moment; anywhere else
    // but the opener, the user moved it.
    if (active && active !== target && active !== document.body && !active.closest("[role=dialog], [role=alertdialog]")) return stop();
    if (target.isConnected) return;
    // Still loading what replaces it: wait for the part to show a control.
    const near = first_control_near(place);
    if (!near) return;
    stop();
    near.focus();
  });
  const timer = window.setTimeout(() => stop(), REDRAW_WAIT_MS);
  function stop() {
    observer.disconnect();
    window.clearTimeout(timer);
  }
  observer.observe(document.body, { childList: true, subtree: true });
  return target;
}
