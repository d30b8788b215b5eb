// Receiving a new recovery key. Set-up and key replacement answer with a key
// that is in force at once; the previous key (if any) no longer works. The
// answer is never dropped (see invoke.ts), but when the session changed while
// it was on its way (a lock from the tray, on close or by inactivity) the
// screen that asked for it may be gone before the user has seen it. The page
// then keeps a plain notice, never the key itself, so that the unlock screen
// and the security settings say that a key was made and has to be replaced.

import { useEffect, useRef, useSyncExternalStore } from "react";
import { current_session_generation } from "./invoke";
import type { InitializeResult } from "./types";

export interface ReceivedRecoveryKey {
  recoveryKey: string;
  /** A session change came between sending and the answer. */
  sessionChanged: boolean;
}

let unseen = false;
const listeners = new Set<() => void>();

function set_unseen(value: boolean): void {
  if (unseen === value) return;
  unseen = value;
  for (const listener of listeners) listener();
}

/** A recovery key was made that the user may never have seen. */
export function mark_recovery_key_unseen(): void {
  set_unseen(true);
}

/** The user has seen a recovery key and confirmed that it is kept safe. */
export function clear_unseen_recovery_key(): void {
  set_unseen(false);
}

export function is_recovery_key_unseen(): boolean {
  return unseen;
}

export function use_unseen_recovery_key(): boolean {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => unseen,
  );
}

/**
 * For a screen that shows a new key: while it is shown the user sees the key
 * in force, so no notice is needed; when the screen goes before the user
 * confirmed it (a lock, leaving the page), the notice is raised. `confirm`
 * is for the screen's own "I saved it" action.
 */
export function use_shown_recovery_key(): { confirm: () => void } {
  const confirmed = useRef(false);
  useEffect(() => {
    confirmed.current = false;
    clear_unseen_recovery_key();
    return () => {
      if (!confirmed.current) mark_recovery_key_unseen();
    };
  }, []);
  return {
    confirm: () => {
      confirmed.current = true;
      clear_unseen_recovery_key();
    },
  };
}

/**
 * Sends a key-making command and reports whether the session changed before
 * its answer came; in that case the unseen notice is raised at once, whatever
 * the caller manages to show afterwards.
 */
export async function receive_recovery_key(send: () => Promise<InitializeResult>): Promise<ReceivedRecoveryKey> {
  // The command client counts the session change of the call synchronously,
  // so the generation read right after sending is the one the call went out in.
  const answer = send();
  const sent_in = current_session_generation();
  const { recoveryKey } = await answer;
  const sessionChanged = current_session_generation() !== sent_in;
  if (sessionChanged) mark_recovery_key_unseen();
  return { recoveryKey, sessionChanged };
}
