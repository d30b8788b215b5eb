/**
 * Whether the gate can offer a restore from a backup. The restore flow is
 * built with the backups; until it exists no screen offers the way to it
 * (the set-up link, the problem screen's button of an incomplete vault).
 */
export const RESTORE_AVAILABLE = false;
