// The power-of-attorney hooks, and the label and reference that name a power
// of attorney on every screen.

import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { QUERY_KEYS, invalidate_after_write } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { Id, PowerOfAttorneyDetail, PowerOfAttorneyInput, PowerOfAttorneyListInput } from "@/lib/commands/types";
import { isolate } from "./labels";
import { useDebouncedInput } from "./query-input";
import { note_power_of_attorney_written } from "./suggestions-cache";

export function usePowerOfAttorneyList(filters: PowerOfAttorneyListInput = {}) {
  const debounced = useDebouncedInput(filters);
  return useQuery({
    queryKey: QUERY_KEYS.powerOfAttorneyList(debounced),
    queryFn: () => CommandClient.powerOfAttorneyList(debounced),
  });
}

export function usePowerOfAttorney(id: Id | undefined) {
  return useQuery({
    queryKey: QUERY_KEYS.powerOfAttorney(id ?? ""),
    queryFn: () => CommandClient.powerOfAttorneyGet(id ?? ""),
    enabled: Boolean(id),
  });
}

function after_write(client: QueryClient, detail: PowerOfAttorneyDetail): void {
  client.setQueryData(QUERY_KEYS.powerOfAttorney(detail.id), detail);
  void invalidate_after_write(client, { kind: "clientOrPowerOfAttorney" });
  note_power_of_attorney_written(client, detail);
}

/** One save: the presence of an id makes it an update. */
export function useSavePowerOfAttorney() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: PowerOfAttorneyInput) =>
      input.id ? CommandClient.powerOfAttorneyUpdate(input) : CommandClient.powerOfAttorneyCreate(input),
    onSuccess: (detail: PowerOfAttorneyDetail) => after_write(client, detail),
  });
}

export function useArchivePowerOfAttorney() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: Id) => CommandClient.powerOfAttorneyArchive(id),
    onSuccess: (detail: PowerOfAttorneyDetail) => after_write(client, detail),
  });
}

export function useRestorePowerOfAttorney() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: Id) => CommandClient.powerOfAttorneyRestore(id),
    onSuccess: (detail: PowerOfAttorneyDetail) => after_write(client, detail),
  });
}

type Translate = (key: string, options?: Record<string, unknown>) => string;

interface Numbered {
  internalSequence: string;
  officialNumber: string | null;
  issueYear: number | null;
}

/** "توكيل 12" / "POA 12". */
export function power_of_attorney_label(t: Translate, record: Pick<Numbered, "internalSequence">): string {
  return t("poa.labelPrefix", { number: isolate(record.internalSequence) });
}

/** The label, then the official number and issue year when there is one. */
export function power_of_attorney_reference(t: Translate, record: Numbered): string {
  const label = power_of_attorney_label(t, record);
  if (record.officialNumber === null || record.officialNumber === "") return label;
  const number = isolate(record.officialNumber);
  const official =
    record.issueYear !== null ? t("cases.officialReference", { number, year: record.issueYear }) : t("cases.officialNumberOnly", { number });
  return `${label} · ${official}`;
}

