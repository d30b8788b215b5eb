import { describe } from "vitest";
import type { QueryKey } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { each_write_refreshes } from "@/testing/query-cache";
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
