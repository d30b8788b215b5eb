// The one road from the page to the back end. Every call remembers the session
// it was sent in: a successful answer that arrives after the session changed
// (lock, unlock, restore, deletion of everything) is dropped, so a screen never
// shows data of a session that has ended.

import { bridge_invoke } from "@/lib/bridge";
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

// Their answer is a new recovery key that is in force from that moment (any
// earlier key no longer opens the vault). Dropping it would leave the user
// without a working key and report a failure for a change that happened, so
// it is always delivered; the caller sees from the session generation whether
// a session change came in between and decides how to show it.
const KEY_MAKING_COMMANDS: ReadonlySet<string> = new Set(["app_initialize", "app_replace_recovery_key"]);

let session_generation = 0;

export function bump_session_generation(): void {
  session_generation += 1;
}

export function current_session_generation(): number {
  return session_generation;
}

export function session_changed_error(): CommandErrorBody {
  return { code: "APP_LOCKED", message: "Session changed.", details: null };
}

export async function invoke_command<T>(name: string, args?: object): Promise<T> {
  if (SESSION_CHANGING_COMMANDS.has(name)) bump_session_generation();
  const sent_in = session_generation;
  // A failure is passed on exactly as received, even after a session change.
  const result = await bridge_invoke(name, args ?? {});
  if (session_generation !== sent_in && !KEY_MAKING_COMMANDS.has(name)) throw session_changed_error();
  return result as T;
}
