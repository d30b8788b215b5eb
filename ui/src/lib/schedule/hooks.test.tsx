import { createElement, type ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { QueryClientProvider, type QueryKey } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import type { TaskRecord } from "@/lib/commands/types";
import { install_fake_shell } from "@/testing/fake-shell";
import { each_write_refreshes, stale_keys } from "@/testing/query-cache";
import { test_query_client } from "@/testing/render";
import { hearing, task } from "@/testing/schedule-fixtures";
import { useCompleteTask, useDeleteHearing, useDeleteTask, useRecordDecision, useReopenTask, useSaveHearing, useSaveTask } from "./hooks";

// Every screen of hearings or tasks (Today, the agenda, the tasks screen, the
// case page) reads again after a write of either; nothing else does.
const K = {
  hearings: QUERY_KEYS.areaList("hearings", { caseId: "case-1" }),
  tasks: QUERY_KEYS.areaList("tasks", { view: "ALL" }),
  today: QUERY_KEYS.todaySummary("2027-03-04"),
  agenda: [...QUERY_KEYS.agenda, "month"],
  caseSummary: QUERY_KEYS.caseSummary("case-1"),
  caseAccount: QUERY_KEYS.caseAccount("case-1"),
  otherCase: QUERY_KEYS.case("case-2"),
  client: QUERY_KEYS.client("k"),
  payments: QUERY_KEYS.areaList("payments", {}),
  settings: QUERY_KEYS.settings,
} satisfies Record<string, QueryKey>;
type Name = keyof typeof K;

const HEARING = hearing({ id: "h1", caseId: "case-1" });
const TASK = task({ id: "t1", caseId: "case-1", clientId: "k" });
const AFTER_HEARING: Name[] = ["hearings", "caseSummary", "today", "agenda"];
const AFTER_TASK: Name[] = ["tasks", "today", "agenda", "caseSummary", "caseAccount", "client"];

describe("what a hearing or task write refreshes", () => {
  each_write_refreshes<typeof K>(K, [
    { write: "a new hearing", useWrite: useSaveHearing, command: "hearing_create", answer: HEARING, argument: { caseId: "case-1", hearingDate: "2027-03-04" }, stale: AFTER_HEARING },
    { write: "a decision", useWrite: useRecordDecision, command: "hearing_record_decision", answer: { hearing: HEARING, nextHearing: null }, argument: { id: "h1" }, stale: AFTER_HEARING },
    { write: "a hearing deleted", useWrite: useDeleteHearing, command: "hearing_delete", answer: null, argument: HEARING, stale: AFTER_HEARING },
    { write: "a new task", useWrite: useSaveTask, command: "task_create", answer: TASK, argument: { title: "متابعة", dueDate: "2027-03-04" }, stale: AFTER_TASK },
    { write: "a task done", useWrite: useCompleteTask, command: "task_complete", answer: TASK, argument: "t1", stale: AFTER_TASK },
    { write: "a task open again", useWrite: useReopenTask, command: "task_reopen", answer: TASK, argument: "t1", stale: AFTER_TASK },
    { write: "a task deleted", useWrite: useDeleteTask, command: "task_delete", answer: null, argument: TASK, stale: AFTER_TASK },
  ]);
});

// A tick, reopen or delete puts the task into the lists of every task of the
// office held and up to date, which then stay as they are; each other task
// list held is marked stale, to be read again.
describe("the task lists a tick, reopen or delete keeps", () => {
  const HELD = [task({ id: "t0", title: "أ", dueDate: "2027-03-03" }), task({ id: "t1", title: "ب", dueDate: "2027-03-04" }), task({ id: "t2", title: "ج", dueDate: "2027-03-05" })];
  // A second task of the first one's day and title, beside it.
  const TWINS = [HELD[0]!, task({ id: "t9", title: "أ", dueDate: "2027-03-03" }), ...HELD.slice(1)];
  const TICKED = { ...HELD[1]!, completed: true, completedAt: "2027-03-04T09:00:00Z", updatedAt: "2027-03-04T09:00:00Z" };
  const office = (date: string) => QUERY_KEYS.areaList("tasks", { view: "ALL", referenceDate: date });
  const OF_CASE = QUERY_KEYS.areaList("tasks", { view: "ALL", referenceDate: "2027-03-04", caseId: "case-1" });
  const UPCOMING = QUERY_KEYS.areaList("tasks", { view: "UPCOMING", referenceDate: "2027-03-04" });
  const stale = (...keys: QueryKey[]) => keys.map((key) => JSON.stringify(key)).sort();
  const EVERY = stale(office("2027-03-04"), office("2027-03-05"), OF_CASE, UPCOMING);
  const OTHERS = stale(OF_CASE, UPCOMING);
  type Use = () => { mutateAsync: (argument: never) => Promise<unknown> };

  // The write, its command's answer and argument, the lists held (and those
  // already stale), then each office list's tasks after it and the lists left stale.
  it.each<[string, Use, string, unknown, unknown, TaskRecord[], QueryKey[], string, string[]]>([
    ["a task ticked off", useCompleteTask, "task_complete", TICKED, "t1", HELD, [], "t0 t1+ t2", OTHERS],
    ["a task reopened", useReopenTask, "task_reopen", { ...HELD[1]!, updatedAt: "2027-03-04T10:00:00Z" }, "t1", HELD, [], "t0 t1 t2", OTHERS],
    ["a task deleted", useDeleteTask, "task_delete", null, HELD[1], HELD, [], "t0 t2", OTHERS],
    // A held list that may not be the stored one is read again.
    ["a task ticked off in a list already stale", useCompleteTask, "task_complete", TICKED, "t1", HELD, [office("2027-03-04"), office("2027-03-05")], "t0 t1 t2", EVERY],
    ["a task ticked off whose title changed since", useCompleteTask, "task_complete", { ...TICKED, title: "د" }, "t1", HELD, [], "t0 t1 t2", EVERY],
    ["a task ticked off beside one of its day and title", useCompleteTask, "task_complete", { ...HELD[0]!, completed: true }, "t0", TWINS, [], "t0 t9 t1 t2", EVERY],
  ])("after %s", async (_, use_write, command, answer, argument, held, stale_first, shown, left_stale) => {
    install_fake_shell().on(command, answer);
    const client = test_query_client();
    for (const key of [office("2027-03-04"), office("2027-03-05"), OF_CASE, UPCOMING]) client.setQueryData(key, held);
    for (const key of stale_first) void client.invalidateQueries({ queryKey: key, refetchType: "none" });
    const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
    const { result } = renderHook(use_write, { wrapper });
    await act(() => result.current.mutateAsync(argument as never));
    const ids = (key: QueryKey) => (client.getQueryData<TaskRecord[]>(key) ?? []).map((item) => `${item.id}${item.completed ? "+" : ""}`).join(" ");
    expect([ids(office("2027-03-04")), ids(office("2027-03-05"))]).toEqual([shown, shown]);
    expect(stale_keys(client).filter((key) => key.startsWith('["tasks"'))).toEqual(left_stale);
  });
});
