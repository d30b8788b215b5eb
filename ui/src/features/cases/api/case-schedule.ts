// The hearings and tasks of one case as its file shows them: the reads (the
// schedule's shared hooks, under the keys every screen of hearings and tasks
// shares) and their orders.

import type { HearingRecord, Id, TaskRecord } from "@/lib/commands/types";
import { useHearingList, useTaskList } from "@/lib/schedule/hooks";

export function useCaseHearings(case_id: Id) {
  return useHearingList({ caseId: case_id });
}

/** Every task of the case, done or not, whatever its date. */
export function useCaseTasks(case_id: Id) {
  return useTaskList({ view: "ALL", referenceDate: "9999-12-31", caseId: case_id });
}

const moment = (hearing: HearingRecord) => `${hearing.hearingDate}${hearing.hearingTime ?? ""}`;

/** Newest first, by date then time. */
export function hearings_newest_first(hearings: readonly HearingRecord[]): HearingRecord[] {
  return [...hearings].sort((a, b) => (moment(a) < moment(b) ? 1 : moment(a) > moment(b) ? -1 : 0));
}

/** The first scheduled hearing by date and time; it may lie in the past. */
export function next_hearing(hearings: readonly HearingRecord[]): HearingRecord | undefined {
  return [...hearings].filter((h) => h.status === "SCHEDULED").sort((a, b) => (moment(a) < moment(b) ? -1 : moment(a) > moment(b) ? 1 : 0))[0];
}

/** Open tasks first, then by due date. */
export function tasks_in_display_order(tasks: readonly TaskRecord[]): TaskRecord[] {
  return [...tasks].sort((a, b) => Number(a.completed) - Number(b.completed) || (a.dueDate < b.dueDate ? -1 : a.dueDate > b.dueDate ? 1 : 0));
}
