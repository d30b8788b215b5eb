// Locks after a quiet spell and after the computer slept. Input anywhere in
// the window (scrolling inside any panel too) restarts the wait.

import { useEffect, useLayoutEffect, useRef } from "react";

export const SLEEP_CHECK_MS = 1_000;
export const SLEEP_GAP_MS = 5_000;
export const DEFAULT_LOCK_TIMEOUT_MINUTES = 30;

const INPUT_EVENTS = ["pointerdown", "keydown", "wheel"] as const;

export function useIdleLock(timeout_minutes: number, lock: () => Promise<unknown> | void): void {
  const lock_ref = useRef(lock);
  useLayoutEffect(() => {
    lock_ref.current = lock;
  });

  useEffect(() => {
    const timeout_ms = timeout_minutes * 60_000;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let locking = false;

    // Why the page locked, for whoever reads the page's console (the
    // end-to-end suite keeps it in its log): nothing else tells a lock after a
    // quiet spell from one after a sleep.
    const run_lock = (cause: string) => {
      if (locking) return;
      console.info(`qaderly: the page locks (${cause})`);
      locking = true;
      let running: Promise<unknown>;
      try {
        running = Promise.resolve(lock_ref.current());
      } catch {
        running = Promise.resolve();
      }
      running
        .catch(() => undefined)
        .finally(() => {
          locking = false;
        });
    };

    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => run_lock(`${timeout_minutes} min without input`), timeout_ms);
    };

    // A sleeping computer stops the monotonic clock (performance.now) while
    // the wall clock runs on; a page busy for seconds (a large list drawn, a
    // loaded machine) delays the check as much, but both clocks see that time.
    // Only the wall-clock time the monotonic clock did not see is sleep, so a
    // lawyer at work is never locked out by a slow screen.
    let last_wall = Date.now();
    let last_monotonic = performance.now();
    const sleep_check = setInterval(() => {
      const wall = Date.now();
      const monotonic = performance.now();
      const unseen = wall - last_wall - (monotonic - last_monotonic);
      last_wall = wall;
      last_monotonic = monotonic;
      if (unseen >= SLEEP_GAP_MS) run_lock(`${Math.round(unseen)} ms of wall-clock time the monotonic clock did not see`);
    }, SLEEP_CHECK_MS);

    restart();
    for (const name of INPUT_EVENTS) window.addEventListener(name, restart, { passive: true });
    window.addEventListener("scroll", restart, { capture: true, passive: true });
    return () => {
      clearTimeout(timer);
      clearInterval(sleep_check);
      for (const name of INPUT_EVENTS) window.removeEventListener(name, restart);
      window.removeEventListener("scroll", restart, { capture: true });
    };
  }, [timeout_minutes]);
}
