// The hearing, task and dashboard hooks: cached reads keyed by area and input,
// and writes that mark stale what they changed, so every open screen that
// shows hearings or tasks (Today, the agenda, the tasks screen, the case page)
// refetches.

import { keepPreviousData, useQuery, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { useWrite } from "@/lib/commands/write";
import type { HearingDecisionInput, HearingInput, HearingListInput, HearingRecord, Id, IsoDate, TaskInput, TaskListInput, TaskRecord } from "@/lib/commands/types";

export function hearing_list_query(input: HearingListInput = {}) {
  return { queryKey: QUERY_KEYS.areaList("hearings", input), queryFn: () => CommandClient.hearingList(input) };
}

/**
 * `keepPrevious` keeps the last period's answer on screen while another loads.
 * `heldIsFresh` shows an answer already held without reading it again when
 * the list is shown or its input changes (the agenda's periods are read
 * again by the agenda itself, after their frame); an answer not held yet, or
 * marked stale by a write, is read all the same. Every hearing list holds only
 * the hearings' own columns, and every write that changes a hearing marks the
 * hearing lists stale.
 */
export function useHearingList(input: HearingListInput = {}, options: { keepPrevious?: boolean; enabled?: boolean; heldIsFresh?: boolean } = {}) {
  return useQuery({
    ...hearing_list_query(input),
    placeholderData: options.keepPrevious ? keepPreviousData : undefined,
    enabled: options.enabled ?? true,
    staleTime: options.heldIsFresh ? Infinity : undefined,
  });
}

/** The days the hearings of these filters fall on, read again after every hearing write as the lists are. */
export function useHearingDates(input: HearingListInput, options: { enabled?: boolean } = {}) {
  return useQuery({
    queryKey: QUERY_KEYS.hearingDates(input),
    queryFn: () => CommandClient.hearingDates(input),
    enabled: options.enabled ?? true,
  });
}

export function task_list_query(input: TaskListInput) {
  return { queryKey: QUERY_KEYS.areaList("tasks", input), queryFn: () => CommandClient.taskList(input) };
}

/**
 * `heldIsFresh` shows an answer already held without reading it again when
 * the list is shown or its input changes; an answer not held yet, or marked
 * stale by a write, is read all the same. Only for an answer that no write
 * changes without marking the tasks stale: not one filtered by a client,
 * whose tasks follow the case's clients, which a case's writes change.
 */
export function useTaskList(input: TaskListInput, options: { heldIsFresh?: boolean } = {}) {
  return useQuery({ ...task_list_query(input), staleTime: options.heldIsFresh ? Infinity : undefined });
}

export function useDashboardSummary(today: IsoDate) {
  return useQuery({ queryKey: QUERY_KEYS.todaySummary(today), queryFn: () => CommandClient.dashboardSummary(today) });
}

function useHearingWrite<A, R>(run: (argument: A) => Promise<R>, case_of: (result: R, argument: A) => Id) {
  return useWrite(run, { changes: (result, argument) => ({ kind: "hearing", caseId: case_of(result, argument) }) });
}

export function useSaveHearing() {
  return useHearingWrite(
    (input: HearingInput) => (input.id ? CommandClient.hearingUpdate(input) : CommandClient.hearingCreate(input)),
    (saved) => saved.caseId,
  );
}

export function useRecordDecision() {
  return useHearingWrite((input: HearingDecisionInput) => CommandClient.hearingRecordDecision(input), (result) => result.hearing.caseId);
}

export function useDeleteHearing() {
  return useHearingWrite((hearing: HearingRecord) => CommandClient.hearingDelete(hearing.id), (_, hearing) => hearing.caseId);
}

/** The list of every task of the office, under any reference date (no case, no client). */
function is_office_task_list(key: QueryKey): boolean {
  const input = key[2] as TaskListInput | undefined;
  return key[0] === "tasks" && key[1] === "list" && input?.view === "ALL" && !input.caseId && !input.clientId;
}

const same_place = (a: TaskRecord, b: TaskRecord) => a.dueDate === b.dueDate && a.title === b.title;

/**
 * Puts a task ticked off, reopened (`written`) or deleted (`written` null)
 * into each list of every task of the office that is held and up to date,
 * where the list read again would answer the same, and returns their keys, so
 * those lists are not read again: at a large office that answer is tens of
 * millions of characters, and the window froze for seconds after each tick.
 * That list is every task in order of due date, then title. A deleted task
 * leaves its place. One ticked off or reopened keeps its place when its date
 * and title are those held and no task beside it has both (the back end puts
 * the open ones of a day and title before the done ones, then in its own
 * order); any other list, or one with such a neighbour, is read again.
 */
function keep_in_office_lists(client: QueryClient, id: Id, written: TaskRecord | null): QueryKey[] {
  const kept: QueryKey[] = [];
  for (const query of client.getQueryCache().findAll({ queryKey: ["tasks", "list"] })) {
    const { data, status, isInvalidated, fetchStatus } = query.state;
    if (!is_office_task_list(query.queryKey) || status !== "success" || isInvalidated || fetchStatus !== "idle" || !Array.isArray(data)) continue;
    const held = data as readonly TaskRecord[];
    const at = held.findIndex((task) => task.id === id);
    if (at < 0) continue;
    const next = [...held];
    if (written === null) next.splice(at, 1);
    else {
      const before = held[at - 1];
      const after = held[at + 1];
      if (!same_place(held[at]!, written) || (before && same_place(before, written)) || (after && same_place(after, written))) continue;
      next[at] = written;
    }
    client.setQueryData(query.queryKey, next);
    kept.push(query.queryKey);
  }
  return kept;
}

function useTaskWrite<A>(
  run: (argument: A) => Promise<TaskRecord | null>,
  task_of: (result: TaskRecord | null, argument: A) => Pick<TaskRecord, "caseId" | "clientId">,
  keep?: (client: QueryClient, result: TaskRecord | null, argument: A) => QueryKey[],
) {
  return useWrite(run, {
    changes: (result, argument) => {
      const task = task_of(result, argument);
      return { kind: "taskCompletion", caseId: task.caseId, clientId: task.clientId };
    },
    keep,
  });
}

const returned = (result: TaskRecord | null) => result as TaskRecord;

export function useSaveTask() {
  return useTaskWrite((input: TaskInput) => (input.id ? CommandClient.taskUpdate(input) : CommandClient.taskCreate(input)), returned);
}

const keep_ticked = (client: QueryClient, result: TaskRecord | null, id: Id) => keep_in_office_lists(client, id, returned(result));

export function useCompleteTask() {
  return useTaskWrite((id: Id) => CommandClient.taskComplete(id), returned, keep_ticked);
}

export function useReopenTask() {
  return useTaskWrite((id: Id) => CommandClient.taskReopen(id), returned, keep_ticked);
}

export function useDeleteTask() {
  return useTaskWrite(
    (task: TaskRecord) => CommandClient.taskDelete(task.id),
    (_, task) => task,
    (client, _, task) => keep_in_office_lists(client, task.id, null),
  );
}

/** One hearing, read when a link names it (it may lie outside the period loaded). */
export function useHearing(id: Id | null | undefined) {
  return useQuery({ queryKey: ["hearings", "one", id ?? ""], queryFn: () => CommandClient.hearingGet(id ?? ""), enabled: Boolean(id) });
}
