// The power-of-attorney hooks, and the label and reference that name a power
// of attorney on every screen.

import type { QueryClient } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { useWrite } from "@/lib/commands/write";
import type { PowerOfAttorneyDetail, PowerOfAttorneyInput, PowerOfAttorneyListInput } from "@/lib/commands/types";
import { isolate } from "./labels";
import { useRecordList } from "./query-input";
import { keep_power_of_attorney_written } from "./suggestions-cache";

export function usePowerOfAttorneyList(filters: PowerOfAttorneyListInput = {}) {
  return useRecordList(filters, QUERY_KEYS.powerOfAttorneyList, CommandClient.powerOfAttorneyList);
}

/** A written power of attorney is stored as answered; the record lists, the search and its suggestions are read again. */
export const POWER_OF_ATTORNEY_WRITE = {
  keep: (client: QueryClient, detail: PowerOfAttorneyDetail) => {
    client.setQueryData(QUERY_KEYS.powerOfAttorney(detail.id), detail);
    keep_power_of_attorney_written(client, detail);
  },
  changes: () => [{ kind: "clientOrPowerOfAttorney" }, { kind: "powerOfAttorneySuggestions" }] as const,
};

/** One save: the presence of an id makes it an update. */
export function useSavePowerOfAttorney() {
  return useWrite(
    (input: PowerOfAttorneyInput) => (input.id ? CommandClient.powerOfAttorneyUpdate(input) : CommandClient.powerOfAttorneyCreate(input)),
    POWER_OF_ATTORNEY_WRITE,
  );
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

