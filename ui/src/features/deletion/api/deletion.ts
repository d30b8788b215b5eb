// The deletion hooks: the preview of what a permanent deletion removes, its
// commit, the retry of files an earlier run could not remove, and what the
// page refreshes once a deletion is finished.

import { useMutation, useQueryClient } from "@tanstack/react-query";
import { reset_to_locked } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { DeletionInput, DeletionTarget } from "@/lib/commands/types";
import { useRefreshAfter } from "@/lib/commands/write";

export function useDeletionPreview() {
  return useMutation({ mutationFn: (target: DeletionTarget) => CommandClient.deletionPreview(target) });
}

export function useDeletionCommit() {
  return useMutation({ mutationFn: (input: DeletionInput) => CommandClient.deletionCommit(input) });
}

export function useDeletionRetryCleanup() {
  return useMutation({ mutationFn: () => CommandClient.deletionRetryCleanup() });
}

/**
 * Once a deletion is finished (its files removed, or left for a later retry):
 * a delete-all empties the cache and shows the unlock screen; a deletion of
 * one record marks every record area stale.
 */
export function useDeletionFinished() {
  const client = useQueryClient();
  const refresh = useRefreshAfter();
  return (target: DeletionTarget) => (target.kind === "all" ? reset_to_locked(client) : refresh({ kind: "permanentDeletion" }));
}
