// The case and client reads the schedule screens need, under the cache keys
// every records screen shares.

import { useQuery } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { CaseListInput, CaseListItem, ClientListInput, Id } from "@/lib/commands/types";

export function useCaseList(input: CaseListInput = {}) {
  return useQuery({ queryKey: QUERY_KEYS.caseList(input), queryFn: () => CommandClient.caseList(input) });
}

export function useClientList(input: ClientListInput = {}) {
  return useQuery({ queryKey: QUERY_KEYS.clientList(input), queryFn: () => CommandClient.clientList(input) });
}

export function useCase(id: Id | undefined) {
  return useQuery({ queryKey: QUERY_KEYS.case(id ?? ""), queryFn: () => CommandClient.caseGet(id ?? ""), enabled: Boolean(id) });
}

/** A case as a picker offers it: its number with its clients, searchable by official number and court. */
export function case_picker_item(item: CaseListItem, language: string): { value: string; label: string; search: string; disabled: boolean } {
  const names = item.clientNames.length > 0 ? ` — ${item.clientNames.join(language === "ar" ? "، " : ", ")}` : "";
  return {
    value: item.id,
    label: `${item.internalNumber}${names}`,
    search: [item.officialNumber, item.courtName].filter((part) => part !== null && part !== "").join(" "),
    disabled: item.archivedAt !== null,
  };
}
