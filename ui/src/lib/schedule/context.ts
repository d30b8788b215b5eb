// The texts that tell which case or client a hearing or a task belongs to.
// Numbers and names inside a sentence are isolated for direction.

import { isolate } from "@/lib/records/labels";
import type { CaseListItem, ClientListItem, HearingRecord, Id, TaskRecord } from "@/lib/commands/types";

type Translate = (key: string, options?: Record<string, unknown>) => string;
type ListFormat = (items: readonly string[]) => string;

export function case_context_text(t: Translate, list: ListFormat, hearing: Pick<HearingRecord, "caseId">, cases: ReadonlyMap<Id, CaseListItem>): string {
  const item = cases.get(hearing.caseId);
  if (!item) return t("dashboard.caseContextUnavailable");
  return t("dashboard.caseContext", { caseNumber: isolate(item.internalNumber), clients: list(item.clientNames.map(isolate)) });
}

const case_texts = new WeakMap<ReadonlyMap<Id, CaseListItem>, { t: Translate; list: ListFormat; texts: Map<Id, string> }>();

/**
 * `case_context_text`, kept for each case of one case list as long as the
 * translation and the list format stay the same: a week of a large office's
 * agenda names the same cases hundreds of times.
 */
export function shared_case_context_text(t: Translate, list: ListFormat, hearing: Pick<HearingRecord, "caseId">, cases: ReadonlyMap<Id, CaseListItem>): string {
  let kept = case_texts.get(cases);
  if (!kept || kept.t !== t || kept.list !== list) {
    kept = { t, list, texts: new Map() };
    case_texts.set(cases, kept);
  }
  let text = kept.texts.get(hearing.caseId);
  if (text === undefined) {
    text = case_context_text(t, list, hearing, cases);
    kept.texts.set(hearing.caseId, text);
  }
  return text;
}

export function task_context_text(t: Translate, task: Pick<TaskRecord, "caseId" | "clientId">, cases: ReadonlyMap<Id, CaseListItem>, clients: ReadonlyMap<Id, ClientListItem>): string {
  const item = task.caseId ? cases.get(task.caseId) : undefined;
  if (item) return t("dashboard.taskCaseContext", { caseNumber: isolate(item.internalNumber) });
  const client = task.clientId ? clients.get(task.clientId) : undefined;
  if (client) return t("dashboard.taskClientContext", { clientName: isolate(client.fullName) });
  return t("dashboard.taskNoContext");
}

/** A task linked to a case that is archived or not listed cannot be changed from a list screen. */
export function task_locked(task: Pick<TaskRecord, "caseId">, cases: ReadonlyMap<Id, CaseListItem>): boolean {
  if (!task.caseId) return false;
  const item = cases.get(task.caseId);
  return !item || item.archivedAt !== null;
}
