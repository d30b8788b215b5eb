// The backup hooks of the settings page: the latest successful run, making a
// backup, saving a copy of the newest one and showing it in its folder.

import { useMutation, useQuery } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { useWrite } from "@/lib/commands/write";
import { local_stamp } from "@/lib/format/stamps";

export function useLatestSuccessfulBackup() {
  return useQuery({ queryKey: QUERY_KEYS.latestSuccessfulBackup, queryFn: () => CommandClient.latestSuccessfulBackup() });
}

/** Named with the local time; the latest backup is read again once it succeeded. */
export function useCreateBackup() {
  return useWrite(() => CommandClient.createBackup(local_stamp()), { changes: () => ({ kind: "backup" }), wait: true });
}

export function useSaveBackupCopy() {
  return useMutation({ mutationFn: () => CommandClient.saveBackupCopy() });
}

export function useRevealBackup() {
  return useMutation({ mutationFn: () => CommandClient.revealBackup() });
}

const DAY_MS = 86_400_000;

/** Whole days from the completion to `now`; stale without a backup or from 7 days on. */
export function backup_age(completed_at: string | undefined, now: number): { days: number; stale: boolean } {
  const days = completed_at === undefined ? Number.NaN : Math.floor((now - Date.parse(completed_at)) / DAY_MS);
  return { days, stale: Number.isNaN(days) || days >= 7 };
}
