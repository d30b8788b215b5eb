// The hearings and tasks of one case as its file shows them: the reads (the
// schedule's shared hooks, under the keys every screen of hearings and tasks
// shares) and their orders.

import { useEffect } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import type { HearingRecord, Id, TaskRecord } from "@/lib/commands/types";
import { hearing_list_query, task_list_query } from "@/lib/schedule/hooks";

// The file reads its case's hearings and tasks as it opens; a tab that shows
// them a moment later uses those answers instead of reading them again. A
// write of a hearing or task marks them stale at once, whatever their age.
const JUST_READ_MS = 3000;

const case_hearings_query = (case_id: Id) => ({ ...hearing_list_query({ caseId: case_id }), staleTime: JUST_READ_MS });
/** Every task of the case, done or not, whatever its date. */
const case_tasks_query = (case_id: Id) => ({ ...task_list_query({ view: "ALL", referenceDate: "9999-12-31", caseId: case_id }), staleTime: JUST_READ_MS });

export function useCaseHearings(case_id: Id) {
  return useQuery(case_hearings_query(case_id));
}

export function useCaseTasks(case_id: Id) {
  return useQuery(case_tasks_query(case_id));
}

/**
 * Asks for the case's hearings and tasks right after the case itself, as
 * its file opens: the first tab reads them, and waiting for the case to be
 * drawn before asking cost a second round trip and a frame.
 */
export function usePrefetchCaseSchedule(case_id: Id) {
  const client = useQueryClient();
  useEffect(() => {
    if (!case_id) return;
    void client.prefetchQuery(case_hearings_query(case_id));
    void client.prefetchQuery(case_tasks_query(case_id));
  }, [client, case_id]);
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
