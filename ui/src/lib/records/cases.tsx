// The case hooks: cached reads, the writes with what each makes stale, the
// picker item of a case, its status badge and its official reference.

import type { QueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import type { PickerItem } from "@/components/inputs/record-picker";
import { Badge } from "@/components/ui/badge";
import { QUERY_KEYS, type WriteOperation } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { useWrite } from "@/lib/commands/write";
import type {
  CaseCreateInput,
  CaseDetail,
  CaseListInput,
  CaseListItem,
  CaseSetClientsInput,
  CaseStatus,
  CaseUpdateInput,
  Id,
} from "@/lib/commands/types";
import { useRecord, useRecordList } from "./query-input";
import { isolate, join_names } from "./labels";
import { keep_case_written } from "./suggestions-cache";

/**
 * `heldIsFresh` only for a screen that shows no case's next hearing: that
 * follows the hearings, whose writes leave the case lists as they are; the
 * rest of a case's line changes only by writes that mark every case list stale.
 */
export function useCaseList(input: CaseListInput = {}, options: { heldIsFresh?: boolean } = {}) {
  return useRecordList(input, QUERY_KEYS.caseList, CommandClient.caseList, options);
}

export function useCase(id: Id | undefined) {
  return useRecord(id, QUERY_KEYS.case, CommandClient.caseGet);
}

/**
 * What a write of one case changed: every case query, the written case
 * (stored as answered, then read again), and for each of its clients that
 * client, the powers of attorney and the search. The suggestions drawn from
 * case details follow.
 */
export function case_written(detail: CaseDetail): WriteOperation[] {
  return [
    { kind: "case", caseId: detail.id, clients: detail.clients.map(({ clientId, powerOfAttorneyId }) => ({ clientId, powerOfAttorneyId })) },
  ];
}

/** Puts the answered case in place (the case itself and what its suggestions read of it). */
export function keep_case(client: QueryClient, detail: CaseDetail): void {
  client.setQueryData(QUERY_KEYS.case(detail.id), detail);
  keep_case_written(client, detail);
}

function useCaseWrite<I>(write: (input: I) => Promise<CaseDetail>) {
  return useWrite(write, { changes: case_written, keep: keep_case });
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

/**
 * Replacing a case's clients changes what the clients that left and the ones
 * that came owe and paid: the state before is read first, so both sides are
 * made stale.
 */
export function useSetCaseClients() {
  return useWrite(
    async (input: CaseSetClientsInput) => {
      const before = await CommandClient.caseGet(input.caseId);
      const after = await CommandClient.caseSetClients(input);
      return { before, after };
    },
    {
      keep: (client, { before, after }) => {
        keep_case(client, before);
        keep_case(client, after);
      },
      changes: ({ before, after }) => [
        ...case_written(before),
        ...case_written(after),
        { kind: "caseClients", caseId: after.id, clientIds: [...before.clients, ...after.clients].map((entry) => entry.clientId) },
      ],
    },
  );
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
