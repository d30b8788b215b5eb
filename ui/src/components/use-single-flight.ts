import { useEffect, useRef, useState } from "react";
import { is_cancelled } from "@/lib/commands/errors";

/** Tells a running operation whether the screen that started it still shows its answer. */
export type StillCurrent = () => boolean;

export interface SingleFlight {
  /** True while an operation runs (for the screen's disabled and busy states). */
  busy: boolean;
  /** The last operation's failure, wrapped so that any thrown value shows; a closed dialog is not one. */
  failure: { value: unknown } | null;
  set_failure: (failure: { value: unknown } | null) => void;
  /**
   * Runs `work` unless an earlier operation still runs: a second press while
   * one is under way does nothing. Its failure lands in `failure`, unless the
   * screen has moved on by then.
   */
  run: (work: (current: StillCurrent) => Promise<void>) => Promise<void>;
  /** Whether an operation runs now, for a handler that must not wait for the next render. */
  running: () => boolean;
  /** Drops the operation under way: its answer, when it arrives, changes nothing on screen. */
  forget: () => void;
}

/**
 * One operation at a time for a screen whose steps each call the back end
 * (choose a file, check it, commit). Unmounting forgets what still runs.
 */
export function useSingleFlight(): SingleFlight {
  const [busy, set_busy] = useState(false);
  const [failure, set_failure] = useState<{ value: unknown } | null>(null);
  const in_flight = useRef(false);
  const generation = useRef(0);

  useEffect(() => {
    generation.current += 1;
    return () => {
      generation.current += 1;
    };
  }, []);

  const run = async (work: (current: StillCurrent) => Promise<void>) => {
    if (in_flight.current) return;
    in_flight.current = true;
    const started = generation.current;
    const current = () => generation.current === started;
    set_busy(true);
    set_failure(null);
    try {
      await work(current);
    } catch (caught) {
      if (current() && !is_cancelled(caught)) set_failure({ value: caught });
    } finally {
      in_flight.current = false;
      if (current()) set_busy(false);
    }
  };

  return {
    busy,
    failure,
    set_failure,
    run,
    running: () => in_flight.current,
    forget: () => {
      generation.current += 1;
    },
  };
}
