// The reads and writes only the client screens make: one client's file, its
// cases and powers of attorney, its archiving and restoring. The client list, creating and updating a client
// (the quick creation of other areas' forms) are the records library's.

import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { Id } from "@/lib/commands/types";
import { useWrite } from "@/lib/commands/write";
import { useCaseList } from "@/lib/records/cases";
import { CLIENT_CHANGES } from "@/lib/records/clients";
import { usePowerOfAttorneyList } from "@/lib/records/powers-of-attorney";
import { useRecord } from "@/lib/records/query-input";

export function useClient(id: Id | undefined) {
  return useRecord(id, QUERY_KEYS.client, CommandClient.clientGet);
}

export function useArchiveClient() {
  return useWrite((id: Id) => CommandClient.clientArchive(id), CLIENT_CHANGES);
}

export function useRestoreClient() {
  return useWrite((id: Id) => CommandClient.clientRestore(id), CLIENT_CHANGES);
}

/** The client's cases, as its file lists and counts them. */
export function useClientCases(client_id: Id) {
  return useCaseList({ clientId: client_id });
}

/** The client's powers of attorney, archived ones included. */
export function useClientPowersOfAttorney(client_id: Id) {
  return usePowerOfAttorneyList({ clientId: client_id, includeArchived: true });
}
