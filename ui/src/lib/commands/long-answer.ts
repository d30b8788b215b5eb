// A long answer (every task of an office, 20,000 records and 6.7 M
// characters) is handed to the page and parsed in one task, and what reads it
// then draws it in the next one: with no frame between them, both landed in
// the same frame, which held the window for about twice either alone. Such an
// answer is handed on in the task after the next frame instead, so the window
// paints once between the parse and the drawing; at once when the page is
// hidden (it draws no frame then), and never later than the wait's limit.

/** An answer of this many records or more is handed on after the next frame. */
export const LONG_ANSWER_RECORDS = 10_000;
/** The longest an answer waits for that frame (a window that paints no frame). */
export const LONG_ANSWER_WAIT_LIMIT_MS = 500;

/**
 * The records an answer holds: a list's items, or the items of the lists of
 * an answer made of lists (Today's summary); nothing for any other value.
 */
export function answer_records(value: unknown): number {
  if (Array.isArray(value)) return value.length;
  if (typeof value !== "object" || value === null) return 0;
  let records = 0;
  for (const member of Object.values(value)) if (Array.isArray(member)) records += member.length;
  return records;
}

/** Whether the page paints frames now: it is shown and the window has frames to ask for. */
function paints_frames(): boolean {
  return typeof document !== "undefined" && document.visibilityState !== "hidden" && typeof requestAnimationFrame === "function";
}

/** Queues `run` as a task of its own: a message to the page itself, or a timer where there is no channel. */
function next_task(run: () => void): void {
  if (typeof MessageChannel !== "function") {
    setTimeout(run, 0);
    return;
  }
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    run();
  };
  channel.port2.postMessage(null);
}

/**
 * Resolves in the task after the next frame: the frame's callbacks run before
 * its layout and paint, so the task it queues runs once the frame is drawn.
 * At once when the page paints no frames, and after the limit at the latest.
 */
export function after_next_frame(): Promise<void> {
  if (!paints_frames()) return Promise.resolve();
  return new Promise((resolve) => {
    let settled = false;
    const settle = () => {
      if (settled) return;
      settled = true;
      clearTimeout(limit);
      cancelAnimationFrame(frame);
      resolve();
    };
    const limit = setTimeout(settle, LONG_ANSWER_WAIT_LIMIT_MS);
    const frame = requestAnimationFrame(() => next_task(settle));
  });
}

/** Whether the answer is long enough to be handed on after the next frame. */
export function is_long_answer(answer: unknown): boolean {
  return answer_records(answer) >= LONG_ANSWER_RECORDS;
}
