// Cache keys of command results and the rules that mark them stale. Keys are
// arrays matched as prefixes: invalidating ["cases", id] also marks that
// case's summary, account and relationships stale.

import { hashKey, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { CommandClient } from "./client";
import type { Id, VaultStatus } from "./types";

type Area = "hearings" | "tasks" | "payments" | "expenses" | "attachments";

export const QUERY_KEYS = {
  appStatus: ["app-status"] as const,
  settings: ["settings"] as const,
  profile: ["profile"] as const,
  trayAvailable: ["tray-available"] as const,
  latestSuccessfulBackup: ["backups", "latest-successful"] as const,
  formSuggestions: (kind?: string) => (kind === undefined ? ["form-suggestions"] : ["form-suggestions", kind]),

  clients: ["clients"] as const,
  clientList: (filter: unknown) => ["clients", "list", filter] as const,
  client: (id: Id) => ["clients", id] as const,
  clientAccount: (id: Id) => ["clients", id, "account"] as const,
  clientRelationships: (id: Id) => ["clients", id, "relationships"] as const,

  cases: ["cases"] as const,
  caseList: (filter: unknown) => ["cases", "list", filter] as const,
  case: (id: Id) => ["cases", id] as const,
  caseSummary: (id: Id) => ["cases", id, "summary"] as const,
  caseAccount: (id: Id) => ["cases", id, "account"] as const,
  caseRelationships: (id: Id) => ["cases", id, "relationships"] as const,

  powersOfAttorney: ["powers-of-attorney"] as const,
  powerOfAttorneyList: (filter: unknown) => ["powers-of-attorney", "list", filter] as const,
  powerOfAttorney: (id: Id) => ["powers-of-attorney", id] as const,

  area: (area: Area) => [area] as const,
  areaList: (area: Area, filter: unknown) => [area, "list", filter] as const,
  hearingDates: (filter: unknown) => ["hearings", "dates", filter] as const,

  agenda: ["agenda"] as const,
  today: ["today"] as const,
  todaySummary: (date: string) => ["today", "summary", date] as const,
  search: ["search"] as const,
  searchResults: (query: string) => ["search", "results", query] as const,
} as const;

export const LOCKED_STATUS: VaultStatus = { initialized: true, unlocked: false, vaultState: "LOCKED" };

/** The status query, shared by the application root and the lock reset. */
export const app_status_query = {
  queryKey: QUERY_KEYS.appStatus,
  queryFn: () => CommandClient.status(),
};

/**
 * What a write changed, as the write declares it. `invalidate_after_write`
 * turns a list of these into the queries read again; no screen or hook marks
 * queries stale itself.
 */
export type WriteOperation =
  | { kind: "permanentDeletion" }
  | { kind: "clientOrPowerOfAttorney" }
  | { kind: "status" }
  | { kind: "settings" }
  | { kind: "backup" }
  | { kind: "case"; caseId: Id; clients: ReadonlyArray<{ clientId: Id; powerOfAttorneyId?: Id | null }> }
  | { kind: "caseOpponent"; caseId: Id }
  | { kind: "caseClients"; caseId: Id; clientIds: ReadonlyArray<Id> }
  | { kind: "caseSuggestions" }
  | { kind: "powerOfAttorneySuggestions" }
  | { kind: "payment"; caseId: Id; payerClientId: Id }
  | { kind: "hearing"; caseId: Id }
  | { kind: "taskCompletion"; caseId?: Id | null; clientId?: Id | null }
  | { kind: "powerOfAttorneyOrCaseClient"; powerOfAttorneyId?: Id | null; caseId?: Id | null; clientId?: Id | null }
  | { kind: "attachment"; caseId?: Id | null; clientId?: Id | null; powerOfAttorneyId?: Id | null }
  | { kind: "expense"; caseId?: Id | null; clientId?: Id | null }
  | { kind: "feeAgreement"; caseId: Id };

function is_account_key(key: QueryKey): boolean {
  return (key[0] === "cases" || key[0] === "clients") && key[2] === "account";
}

export function invalidate_accounts(client: QueryClient): Promise<void> {
  return client.invalidateQueries({ predicate: (query) => is_account_key(query.queryKey) });
}

function given(...keys: Array<QueryKey | false | null | undefined | "">): QueryKey[] {
  return keys.filter((key): key is QueryKey => Array.isArray(key));
}

/** The files of the records a write names: its case, its client and its power of attorney, where it names them. */
function named_records(named: { caseId?: Id | null; clientId?: Id | null; powerOfAttorneyId?: Id | null }): QueryKey[] {
  return given(
    named.caseId && QUERY_KEYS.case(named.caseId),
    named.clientId && QUERY_KEYS.client(named.clientId),
    named.powerOfAttorneyId && QUERY_KEYS.powerOfAttorney(named.powerOfAttorneyId),
  );
}

/** The queries one write makes stale, and whether every account is among them. */
interface Stale {
  keys: QueryKey[];
  accounts?: boolean;
}

function stale_after(operation: WriteOperation): Stale {
  switch (operation.kind) {
    case "permanentDeletion":
      return {
        keys: [
          QUERY_KEYS.clients,
          QUERY_KEYS.cases,
          QUERY_KEYS.powersOfAttorney,
          ["hearings"],
          ["tasks"],
          ["payments"],
          ["expenses"],
          ["attachments"],
          QUERY_KEYS.search,
          QUERY_KEYS.today,
          QUERY_KEYS.agenda,
          QUERY_KEYS.latestSuccessfulBackup,
          ["form-suggestions"],
        ],
      };
    case "clientOrPowerOfAttorney":
      return { keys: [QUERY_KEYS.clients, QUERY_KEYS.cases, QUERY_KEYS.powersOfAttorney, QUERY_KEYS.search] };
    case "status":
      return { keys: [QUERY_KEYS.appStatus] };
    case "settings":
      return { keys: [QUERY_KEYS.settings] };
    case "backup":
      return { keys: [QUERY_KEYS.latestSuccessfulBackup] };
    case "case":
      // Every case query, and for each of its clients that client, its power
      // of attorney, the powers of attorney and the search.
      return {
        keys: [
          QUERY_KEYS.cases,
          QUERY_KEYS.case(operation.caseId),
          ...operation.clients.flatMap(
            (entry) =>
              stale_after({
                kind: "powerOfAttorneyOrCaseClient",
                caseId: operation.caseId,
                clientId: entry.clientId,
                powerOfAttorneyId: entry.powerOfAttorneyId ?? undefined,
              }).keys,
          ),
          ...stale_after({ kind: "caseSuggestions" }).keys,
        ],
      };
    case "caseOpponent":
      return { keys: [QUERY_KEYS.case(operation.caseId)] };
    case "caseClients":
      // What the clients that left and the ones that came owe and paid.
      return {
        keys: [
          QUERY_KEYS.clients,
          ["payments"],
          ["expenses"],
          QUERY_KEYS.caseAccount(operation.caseId),
          ...operation.clientIds.map((id) => QUERY_KEYS.clientAccount(id)),
        ],
      };
    case "caseSuggestions":
      return { keys: [QUERY_KEYS.formSuggestions("case-list"), QUERY_KEYS.formSuggestions("case-details")] };
    case "powerOfAttorneySuggestions":
      return { keys: [QUERY_KEYS.formSuggestions("poa-list"), QUERY_KEYS.formSuggestions("poa-details")] };
    case "payment":
      return {
        keys: [["payments"], QUERY_KEYS.caseAccount(operation.caseId), QUERY_KEYS.clientAccount(operation.payerClientId)],
        accounts: true,
      };
    case "hearing":
      return { keys: [["hearings"], QUERY_KEYS.caseSummary(operation.caseId), QUERY_KEYS.today, QUERY_KEYS.agenda] };
    case "taskCompletion":
      return {
        keys: [
          ["tasks"],
          QUERY_KEYS.today,
          QUERY_KEYS.agenda,
          ...named_records(operation),
        ],
      };
    case "powerOfAttorneyOrCaseClient":
      return {
        keys: [
          QUERY_KEYS.powersOfAttorney,
          ...named_records(operation),
          QUERY_KEYS.search,
        ],
      };
    case "attachment":
      return {
        keys: [
          ["attachments"],
          ...named_records(operation),
        ],
      };
    case "expense":
      return {
        keys: [
          ["expenses"],
          ...given(
            operation.caseId && QUERY_KEYS.caseAccount(operation.caseId),
            operation.clientId && QUERY_KEYS.clientAccount(operation.clientId),
          ),
        ],
        accounts: true,
      };
    case "feeAgreement":
      return { keys: [QUERY_KEYS.caseAccount(operation.caseId)], accounts: true };
  }
}

/**
 * Marks stale what the writes changed, each query once, and resolves once
 * every refetch has finished (a write whose screen waits for the new state
 * returns this from its success handler; the others only start it). The
 * `kept` queries already hold what the write left (the write put it there)
 * and stay as they are.
 */
export function invalidate_after_write(
  client: QueryClient,
  operations: WriteOperation | ReadonlyArray<WriteOperation>,
  kept: ReadonlyArray<QueryKey> = [],
): Promise<void> {
  const keys = new Map<string, QueryKey>();
  let accounts = false;
  for (const operation of Array.isArray(operations) ? operations : [operations]) {
    const stale = stale_after(operation as WriteOperation);
    for (const key of stale.keys) keys.set(JSON.stringify(key), key);
    accounts ||= stale.accounts === true;
  }
  const left = new Set(kept.map((key) => hashKey(key)));
  const predicate = left.size > 0 ? (query: { queryHash: string }) => !left.has(query.queryHash) : undefined;
  const refetches = [...keys.values()].map((queryKey) => client.invalidateQueries({ queryKey, predicate }));
  if (accounts) refetches.push(invalidate_accounts(client));
  return Promise.all(refetches).then(() => undefined);
}

function is_app_status(key: QueryKey): boolean {
  return key.length === 1 && key[0] === QUERY_KEYS.appStatus[0];
}

/**
 * Empties the cache after a lock so nothing of the ended session stays in
 * memory, shows the unlock screen at once and asks the back end for the
 * real status.
 */
export async function reset_to_locked(client: QueryClient): Promise<void> {
  // Cancelling takes effect at once; the status is set in the same tick so
  // the unlock screen follows without waiting for anything.
  const cancelled = client.cancelQueries();
  client.setQueryData<VaultStatus>(QUERY_KEYS.appStatus, LOCKED_STATUS);
  client.removeQueries({ predicate: (query) => !is_app_status(query.queryKey) });
  client.getMutationCache().clear();
  await cancelled;
  await client.fetchQuery({ ...app_status_query, staleTime: 0 });
}
