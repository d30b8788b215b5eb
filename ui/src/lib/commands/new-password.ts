// Receiving the answer of a recovery or a password change. Both seal the
// vault under a new password that is in force once the back end answers: the
// old password no longer opens it. The answer is never dropped (see
// invoke.ts), but when a lock came while it was on its way the page is back
// on the unlock screen (after a recovery the vault stays locked) and the
// screen that asked is gone. The page then keeps a plain notice so that the
// unlock screen tells the user to use the new password; an undisturbed change
// or a successful unlock ends it.

import { send_watching_session } from "./invoke";
import { create_notice, useNotice } from "./notice";

const changed_while_locking = create_notice();

export function is_new_password_notice_raised(): boolean {
  return changed_while_locking.raised();
}

/** The user has opened the vault: the password in force is known to work. */
export function clear_new_password_notice(): void {
  changed_while_locking.clear();
}

export function useNewPasswordNotice(): boolean {
  return useNotice(changed_while_locking);
}

/**
 * Sends `app_recover_access` or `app_change_password` and reports whether the
 * session changed before the answer came; in that case the notice is raised
 * at once, whatever the caller manages to show afterwards.
 */
export async function receive_new_password(send: () => Promise<unknown>): Promise<{ sessionChanged: boolean }> {
  const { sessionChanged } = await send_watching_session(send);
  if (sessionChanged) changed_while_locking.raise();
  else clear_new_password_notice();
  return { sessionChanged };
}
