// The case hooks: cached reads, the writes with what each makes stale, the
// picker item of a case, its status badge and its official reference.

import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import type { PickerItem } from "@/components/inputs/record-picker";
import { Badge } from "@/components/ui/badge";
import { QUERY_KEYS, invalidate_after_write } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type {
  CaseCreateInput,
  CaseDetail,
  CaseListInput,
  CaseListItem,
  CaseOpponentInput,
  CaseOpponentUpdateInput,
  CaseSetClientsInput,
  CaseStatus,
  CaseUpdateInput,
  Id,
} from "@/lib/commands/types";
import { useDebouncedInput } from "./query-input";
import { isolate, join_names } from "./labels";
import { note_case_written } from "./suggestions-cache";

export function useCaseList(input: CaseListInput = {}) {
  const debounced = useDebouncedInput(input);
  return useQuery({
    queryKey: QUERY_KEYS.caseList(debounced),
    queryFn: () => CommandClient.caseList(debounced),
  });
}

export function useCase(id: Id | undefined) {
  return useQuery({
    queryKey: QUERY_KEYS.case(id ?? ""),
    queryFn: () => CommandClient.caseGet(id ?? ""),
    enabled: Boolean(id),
  });
}

/**
 * What a write of one case makes stale: every case query, the written case
 * (stored as answered, then read again), and for each of its clients that
 * client, the powers of attorney and the search. The suggestions drawn from
 * case details follow.
 */
export function refresh_after_case_write(client: QueryClient, detail: CaseDetail): void {
  void client.invalidateQueries({ queryKey: QUERY_KEYS.cases });
  client.setQueryData(QUERY_KEYS.case(detail.id), detail);
  void client.invalidateQueries({ queryKey: QUERY_KEYS.case(detail.id) });
  for (const entry of detail.clients) {
    void invalidate_after_write(client, {
      kind: "powerOfAttorneyOrCaseClient",
      caseId: detail.id,
      clientId: entry.clientId,
      powerOfAttorneyId: entry.powerOfAttorneyId ?? undefined,
    });
  }
  note_case_written(client, detail);
}

function useCaseWrite<I>(write: (input: I) => Promise<CaseDetail>) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: write,
    onSuccess: (detail: CaseDetail) => refresh_after_case_write(client, detail),
  });
}

export function useCreateCase() {
  return useCaseWrite((input: CaseCreateInput) => CommandClient.caseCreate(input));
}

export function useUpdateCase() {
  return useCaseWrite((input: CaseUpdateInput) => CommandClient.caseUpdate(input));
}

export function useArchiveCase() {
  return useCaseWrite((id: Id) => CommandClient.caseArchive(id));
}

export function useRestoreCase() {
  return useCaseWrite((id: Id) => CommandClient.caseRestore(id));
}

export function useAddOpponent() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: CaseOpponentInput) => CommandClient.caseAddOpponent(input),
    onSuccess: (_opponent, input) => void client.invalidateQueries({ queryKey: QUERY_KEYS.case(input.caseId) }),
  });
}

export function useUpdateOpponent(case_id: Id) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: CaseOpponentUpdateInput) => CommandClient.caseUpdateOpponent(input),
    onSuccess: () => void client.invalidateQueries({ queryKey: QUERY_KEYS.case(case_id) }),
  });
}

export function useRemoveOpponent(case_id: Id) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: Id) => CommandClient.caseRemoveOpponent(id),
    onSuccess: () => void client.invalidateQueries({ queryKey: QUERY_KEYS.case(case_id) }),
  });
}

/**
 * Replacing a case's clients changes what the clients that left and the ones
 * that came owe and paid: the state before is read first, so both sides are
 * made stale.
 */
export function useSetCaseClients() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (input: CaseSetClientsInput) => {
      const before = await CommandClient.caseGet(input.caseId);
      const after = await CommandClient.caseSetClients(input);
      return { before, after };
    },
    onSuccess: ({ before, after }) => {
      refresh_after_case_write(client, before);
      refresh_after_case_write(client, after);
      for (const key of [QUERY_KEYS.clients, ["payments"], ["expenses"], QUERY_KEYS.caseAccount(after.id)]) {
        void client.invalidateQueries({ queryKey: key });
      }
      for (const entry of [...before.clients, ...after.clients]) {
        void client.invalidateQueries({ queryKey: QUERY_KEYS.clientAccount(entry.clientId) });
      }
    },
  });
}

export function case_picker_item(item: CaseListItem, language: string): PickerItem {
  const names = item.clientNames.length > 0 ? ` — ${join_names(item.clientNames, language)}` : "";
  return {
    value: item.id,
    label: `${item.internalNumber}${names}`,
    search: [item.officialNumber, item.courtName].filter((part) => part !== null && part !== "").join(" "),
    disabled: item.archivedAt !== null,
  };
}

const case_items = new WeakMap<readonly CaseListItem[], { language: string; items: PickerItem[] }>();
const NO_ITEMS: PickerItem[] = [];

/**
 * The picker items of a case list, made once per answer (and language) and
 * shared by every picker over the same answer: a large office's list is
 * thousands of cases, and a screen draws its pickers on every render.
 */
export function case_picker_items(cases: readonly CaseListItem[] | undefined, language: string): PickerItem[] {
  if (!cases) return NO_ITEMS;
  const made = case_items.get(cases);
  if (made && made.language === language) return made.items;
  const items = cases.map((item) => case_picker_item(item, language));
  case_items.set(cases, { language, items });
  return items;
}

type Translate = (key: string, options?: Record<string, unknown>) => string;

/** What the status badge says: "archived" for an archived case, else its status. */
export function case_status_text(t: Translate, status: CaseStatus, archived: boolean): string {
  return archived ? t("cases.archivedBadge") : t(`cases.status.${status}`);
}

export function CaseStatusBadge({ status, archived }: { status: CaseStatus; archived: boolean }) {
  const { t } = useTranslation();
  return <Badge variant="secondary">{case_status_text(t, status, archived)}</Badge>;
}

/** "No. 15 of 2026 (judicial year 89)" and its shorter forms, the number isolated. */
export function official_reference_text(t: Translate, number: string, year: number | null, judicial_year: number | null): string {
  const shown = isolate(number);
  if (year !== null && judicial_year !== null) return t("cases.officialReferenceBoth", { number: shown, year, judicialYear: judicial_year });
  if (judicial_year !== null) return t("cases.officialReferenceJudicial", { number: shown, judicialYear: judicial_year });
  if (year !== null) return t("cases.officialReference", { number: shown, year });
  return t("cases.officialNumberOnly", { number: shown });
}

export function OfficialReference({ number, year, judicialYear }: { number: string; year: number | null; judicialYear: number | null }) {
  const { t } = useTranslation();
  return <>{official_reference_text(t, number, year, judicialYear)}</>;
}
