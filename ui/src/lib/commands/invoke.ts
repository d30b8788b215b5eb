// The one road from the page to the back end. Every call remembers the session
// it was sent in: a successful answer that arrives after the session changed
// (lock, unlock, restore, deletion of everything) is dropped, so a screen never
// shows data of a session that has ended. The few commands whose success is a
// change already in force are the exception (below).

import { bridge_invoke } from "@/lib/bridge";
import { after_next_frame, is_long_answer } from "./long-answer";
import type { CommandErrorBody } from "./types";

export const SESSION_CHANGING_COMMANDS: ReadonlySet<string> = new Set([
  "app_initialize",
  "app_unlock",
  "app_lock",
  "app_recover_access",
  "app_change_password",
  "app_replace_recovery_key",
  "backup_commit_restore",
  "deletion_commit",
]);

// Their success is a change that is in force when the answer comes, whatever
// happened to the session meanwhile: set-up and key replacement answer with a
// new recovery key (any earlier key no longer opens the vault), recovery and
// password change have sealed the vault under a new password (the old one no
// longer opens it; after a lock the vault simply stays locked). Dropping such
// an answer would report a failure for a change that happened, so it is
// always delivered; the caller sees from the session generation whether a
// session change came in between and decides how to show it.
// A committed restore has replaced the vault and locked it: reporting it as
// failed would send the user to restore again over the restored data. A
// deletion commit's answer is a deletion that happened (rows gone, perhaps
// files left to retry): it is never turned into a failure either.
const COMMITTED_CHANGE_COMMANDS: ReadonlySet<string> = new Set([
  "app_initialize",
  "deletion_commit",
  "app_replace_recovery_key",
  "app_recover_access",
  "app_change_password",
  "backup_commit_restore",
]);

let session_generation = 0;

export function bump_session_generation(): void {
  session_generation += 1;
}

export function session_changed_error(): CommandErrorBody {
  return { code: "APP_LOCKED", message: "Session changed.", details: null };
}

export async function invoke_command<T>(name: string, args?: object): Promise<T> {
  if (SESSION_CHANGING_COMMANDS.has(name)) bump_session_generation();
  const sent_in = session_generation;
  // A failure is passed on exactly as received, even after a session change.
  // A long answer waits for the next frame (./long-answer) before the
  // session is checked, so a lock meanwhile drops it all the same.
  const result = await bridge_invoke(name, args ?? {});
  if (is_long_answer(result)) await after_next_frame();
  if (session_generation !== sent_in && !COMMITTED_CHANGE_COMMANDS.has(name)) throw session_changed_error();
  return result as T;
}

export interface WatchedAnswer<T> {
  result: T;
  /** A session change came between sending and the answer. */
  sessionChanged: boolean;
}

/**
 * Sends a command whose answer is always delivered and tells whether the
 * session changed before it came. The client counts the call's own session
 * change synchronously, so the generation read right after sending is the
 * one the call went out in.
 */
export async function send_watching_session<T>(send: () => Promise<T>): Promise<WatchedAnswer<T>> {
  const answer = send();
  const sent_in = session_generation;
  const result = await answer;
  return { result, sessionChanged: session_generation !== sent_in };
}

/** How long a write waits for the operation gate between tries. */
export const GATE_RETRY_MS = 100;
/** How many tries in all before a busy gate is reported (about ten seconds). */
export const GATE_RETRY_LIMIT = 100;

function is_gate_busy(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { code?: unknown }).code === "OPERATION_BUSY";
}

/**
 * Sends a write again while the back end answers "OPERATION_BUSY" (another
 * command holds the vault's operation gate for a moment), every
 * GATE_RETRY_MS, at most GATE_RETRY_LIMIT tries in all; the last refusal is
 * then passed on. A session that changes between two tries ends the waiting:
 * the write was meant for the session it was made in, not for the next one.
 * Any other failure is passed on at once. Only for writes a user expects to
 * be kept without asking again (a settings change the screen already shows).
 */
export async function send_when_gate_free<T>(send: () => Promise<T>): Promise<T> {
  const sent_in = session_generation;
  for (let tries = 1; ; tries += 1) {
    try {
      return await send();
    } catch (error) {
      if (!is_gate_busy(error) || tries >= GATE_RETRY_LIMIT) throw error;
    }
    await new Promise((resolve) => setTimeout(resolve, GATE_RETRY_MS));
    if (session_generation !== sent_in) throw session_changed_error();
  }
}
