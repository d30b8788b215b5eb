/**
 * Whether the gate offers a restore from a backup: the set-up screen's link
 * and the problem screen's button of an incomplete vault lead to the restore
 * flow, so an office can start from a backup instead of an empty vault.
 */
export const RESTORE_AVAILABLE = true;
