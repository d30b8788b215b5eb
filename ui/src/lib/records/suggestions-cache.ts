// The stored values that free-text fields offer (court, case type, legal
// capacity, notary office …). Most come from the details of every case or
// power of attorney, which costs one command per record: they are read once
// a session, when a list is first opened, and kept per record. A write of a
// case or a power of attorney puts its answered detail in place and lists
// the records again; only records not yet known are then read.

import type { QueryClient, QueryKey } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { CaseDetail, Id, PowerOfAttorneyDetail } from "@/lib/commands/types";

export type SuggestionKind = "caseType" | "courtName" | "circuitName" | "legalCapacity" | "hearingType" | "notaryOffice";

type Values = Partial<Record<SuggestionKind, string[]>>;

/** The records in list order and the values read from each one's detail. */
interface DetailValues {
  order: Id[];
  values: Record<Id, Values>;
}

interface DetailSource<D> {
  list_key: QueryKey;
  details_key: QueryKey;
  list: () => Promise<Array<{ id: Id }>>;
  get: (id: Id) => Promise<D>;
  pick: (detail: D) => Values;
}

const present = (value: string | null | undefined): value is string => typeof value === "string" && value.trim() !== "";

function case_values(detail: CaseDetail): Values {
  return {
    caseType: [detail.caseType].filter(present),
    circuitName: [detail.circuitName].filter(present),
    legalCapacity: detail.clients.map((entry) => entry.legalCapacity).filter(present),
  };
}

function power_of_attorney_values(detail: PowerOfAttorneyDetail): Values {
  return { notaryOffice: [detail.notaryOffice].filter(present) };
}

const CASE_LIST_KEY = QUERY_KEYS.formSuggestions("case-list");

const CASES: DetailSource<CaseDetail> = {
  list_key: CASE_LIST_KEY,
  details_key: QUERY_KEYS.formSuggestions("case-details"),
  list: () => CommandClient.caseList({}),
  get: (id) => CommandClient.caseGet(id),
  pick: case_values,
};

const POWERS_OF_ATTORNEY: DetailSource<PowerOfAttorneyDetail> = {
  list_key: QUERY_KEYS.formSuggestions("poa-list"),
  details_key: QUERY_KEYS.formSuggestions("poa-details"),
  list: () => CommandClient.powerOfAttorneyList({}),
  get: (id) => CommandClient.powerOfAttorneyGet(id),
  pick: power_of_attorney_values,
};

const SESSION = { staleTime: Infinity, gcTime: Infinity } as const;

async function load_details<D>(client: QueryClient, source: DetailSource<D>): Promise<DetailValues> {
  const listed = await client.fetchQuery({ queryKey: source.list_key, queryFn: source.list, ...SESSION });
  const known = client.getQueryData<DetailValues>(source.details_key)?.values ?? {};
  const values: Record<Id, Values> = {};
  const missing: Id[] = [];
  for (const { id } of listed) {
    const kept = known[id];
    if (kept) values[id] = kept;
    else missing.push(id);
  }
  const details = await Promise.all(missing.map((id) => source.get(id)));
  missing.forEach((id, index) => {
    values[id] = source.pick(details[index] as D);
  });
  return { order: listed.map(({ id }) => id), values };
}

function flatten(loaded: DetailValues, kind: SuggestionKind): string[] {
  return loaded.order.flatMap((id) => loaded.values[id]?.[kind] ?? []);
}

/** The query that gives the stored values of one kind. */
export function suggestion_query(client: QueryClient, kind: SuggestionKind) {
  switch (kind) {
    case "hearingType":
      // One call; hearings change from many screens, so it is read at every opening.
      return {
        queryKey: QUERY_KEYS.formSuggestions(kind),
        queryFn: async () => (await CommandClient.hearingList({})).map((hearing) => hearing.hearingType).filter(present),
        staleTime: 0,
      };
    case "courtName":
      return {
        queryKey: CASE_LIST_KEY,
        queryFn: CASES.list,
        select: (items: unknown) => (items as Array<{ courtName: string | null }>).map((item) => item.courtName).filter(present),
        ...SESSION,
      };
    case "notaryOffice":
      return {
        queryKey: POWERS_OF_ATTORNEY.details_key,
        queryFn: () => load_details(client, POWERS_OF_ATTORNEY),
        select: (loaded: unknown) => flatten(loaded as DetailValues, kind),
        ...SESSION,
      };
    default:
      return {
        queryKey: CASES.details_key,
        queryFn: () => load_details(client, CASES),
        select: (loaded: unknown) => flatten(loaded as DetailValues, kind),
        ...SESSION,
      };
  }
}

function keep_written<D extends { id: Id }>(client: QueryClient, source: DetailSource<D>, detail: D): void {
  const loaded = client.getQueryData<DetailValues>(source.details_key);
  if (loaded) client.setQueryData<DetailValues>(source.details_key, { ...loaded, values: { ...loaded.values, [detail.id]: source.pick(detail) } });
}

/**
 * After a case write: its answered detail replaces what was read of it (the
 * write then declares the "caseSuggestions" change, which lists the cases
 * again and reads only the ones not yet known).
 */
export function keep_case_written(client: QueryClient, detail: CaseDetail): void {
  keep_written(client, CASES, detail);
}

/** The same after a power-of-attorney write ("powerOfAttorneySuggestions"). */
export function keep_power_of_attorney_written(client: QueryClient, detail: PowerOfAttorneyDetail): void {
  keep_written(client, POWERS_OF_ATTORNEY, detail);
}
