// The reads and writes only the power-of-attorney screens make: one power of
// attorney's file, its archiving and restoring. The list and the save (which
// the shared form suggestions follow) are the records library's.

import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { Id } from "@/lib/commands/types";
import { useWrite } from "@/lib/commands/write";
import { POWER_OF_ATTORNEY_WRITE } from "@/lib/records/powers-of-attorney";
import { useRecord } from "@/lib/records/query-input";

export function usePowerOfAttorney(id: Id | undefined) {
  return useRecord(id, QUERY_KEYS.powerOfAttorney, CommandClient.powerOfAttorneyGet);
}

export function useArchivePowerOfAttorney() {
  return useWrite((id: Id) => CommandClient.powerOfAttorneyArchive(id), POWER_OF_ATTORNEY_WRITE);
}

export function useRestorePowerOfAttorney() {
  return useWrite((id: Id) => CommandClient.powerOfAttorneyRestore(id), POWER_OF_ATTORNEY_WRITE);
}
