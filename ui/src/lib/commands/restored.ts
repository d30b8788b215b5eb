// What the unlock screen shown right after a restore tells the user: which
// password opens the restored vault. Kept for this page load only.

import { CommandClient } from "./client";
import type { PasswordSource, RestoreCredentialInput, RestorePreparation, RestoreSelection } from "./types";

/** The four restore steps as the restore flow calls them. */
export interface RestoreActions {
  select(): Promise<RestoreSelection>;
  prepare(token: string, credential: RestoreCredentialInput | null): Promise<RestorePreparation>;
  commit(token: string): Promise<null>;
  cancel(): Promise<null>;
}

export const RESTORE_ACTIONS: RestoreActions = {
  select: () => CommandClient.selectBackupForRestore(),
  prepare: (token, credential) => CommandClient.prepareBackupRestore(token, credential),
  commit: (token) => CommandClient.commitBackupRestore(token),
  cancel: () => CommandClient.cancelBackupRestore(),
};

let restored = false;
let source: PasswordSource = "currentPassword";

export function markRestored(password_source: PasswordSource = "currentPassword"): void {
  source = password_source;
  restored = true;
}

export function wasRestored(): boolean {
  return restored;
}

export function restoredPasswordSource(): PasswordSource {
  return source;
}

export function clearRestored(): void {
  restored = false;
}

/** The "restoreFrom" text that names the password for a source. */
export function password_notice_key(password_source: PasswordSource): string {
  return password_source === "newPassword" ? "restoreFrom.newPasswordNotice" : `restoreFrom.${password_source}`;
}
