// Receiving a new recovery key. Set-up and key replacement answer with a key
// that is in force at once; the previous key (if any) no longer works. The
// answer is never dropped (see invoke.ts), but when the session changed while
// it was on its way (a lock from the tray, on close or by inactivity) the
// screen that asked for it may be gone before the user has seen it. The page
// then keeps a plain notice, never the key itself, so that the unlock screen
// and the security settings say that a key was made and has to be replaced.

import { useEffect, useRef } from "react";
import { CommandClient } from "./client";
import { send_watching_session } from "./invoke";
import { create_notice, useNotice } from "./notice";
import type { InitializeResult } from "./types";

export interface ReceivedRecoveryKey {
  recoveryKey: string;
  /** A session change came between sending and the answer. */
  sessionChanged: boolean;
}

const unseen = create_notice();

/** A recovery key was made that the user may never have seen. */
export function mark_recovery_key_unseen(): void {
  unseen.raise();
}

/** The user has seen a recovery key and confirmed that it is kept safe. */
export function clear_unseen_recovery_key(): void {
  unseen.clear();
}

export function is_recovery_key_unseen(): boolean {
  return unseen.raised();
}

export function useUnseenRecoveryKey(): boolean {
  return useNotice(unseen);
}

/**
 * For a screen that shows a new key: while it is shown the user sees the key
 * in force, so no notice is needed; when the screen goes before the user
 * confirmed it (a lock, leaving the page), the notice is raised. `confirm`
 * is for the screen's own "I saved it" action.
 */
export function useShownRecoveryKey(): { confirm: () => void } {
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
  const { result, sessionChanged } = await send_watching_session(send);
  if (sessionChanged) mark_recovery_key_unseen();
  return { recoveryKey: result.recoveryKey, sessionChanged };
}

/** What a screen showing a new key passes to the recovery-key sheet. */
export function recovery_key_actions(recoveryKey: string): { onPrint: () => Promise<unknown>; onSave: () => Promise<unknown> } {
  return {
    onPrint: () => CommandClient.print(),
    // The back end gets the key exactly as it was made; it writes the file.
    onSave: () => CommandClient.saveRecoveryKey(recoveryKey),
  };
}
