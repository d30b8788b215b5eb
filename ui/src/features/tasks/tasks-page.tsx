// The tasks screen at "/tasks": the office's follow-ups in five views,
// filtered by case or client, ticked off with one click, opened to edit and
// deleted after a confirmation. Other screens open it on a view, on a task or
// straight into a new task through the address.

import { memo, useCallback, useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import { useTranslation } from "react-i18next";
import { CodeTabs } from "@/components/code-lists";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { RecordPicker } from "@/components/inputs/record-picker";
import { PageHeader, QuietStatus } from "@/components/page";
import { TaskDialog, type TaskDialogState } from "@/lib/schedule/schedule-dialogs";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/input";
import { Tabs, TabsList } from "@/components/ui/tabs";
import { cn } from "@/lib/cn";
import { TASK_VIEWS } from "@/lib/commands/contract.generated";
import type { CaseListItem, ClientListItem, Id, TaskListInput, TaskRecord, TaskView } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { task_status, type TaskStatus } from "@/lib/schedule/calendar";
import { by_id } from "@/lib/records/by-id";
import { task_locked } from "@/lib/schedule/context";
import { useCompleteTask, useDeleteTask, useReopenTask, useTaskList } from "@/lib/schedule/hooks";
import { case_picker_items, useCaseList } from "@/lib/records/cases";
import { RecordsLoadError } from "@/lib/schedule/load-error";
import { client_picker_items, useClientList } from "@/lib/records/clients";
import { useCreateParam } from "@/lib/use-create-param";
import { useMeasuredRows } from "@/lib/use-measured-rows";


/** The first view: "ALL" when a task is named (it wins), else the "view" parameter when it is one. */
export function initial_view(params: URLSearchParams): TaskView {
  if (params.get("task")) return "ALL";
  const view = params.get("view");
  return (TASK_VIEWS as readonly string[]).includes(view ?? "") ? (view as TaskView) : "TODAY";
}

/** The list's input: the filters only when set. */
export function task_list_input(view: TaskView, today: string, case_id: Id, client_id: Id): TaskListInput {
  const input: TaskListInput = { view, referenceDate: today };
  if (case_id !== "") input.caseId = case_id;
  if (client_id !== "") input.clientId = client_id;
  return input;
}

const STATUS_BADGE: Record<TaskStatus, { variant: "destructive" | "default" | "secondary" | "outline"; key: string }> = {
  overdue: { variant: "destructive", key: "tasks.overdue" },
  today: { variant: "default", key: "tasks.today" },
  upcoming: { variant: "secondary", key: "tasks.upcoming" },
  completed: { variant: "outline", key: "tasks.completed" },
};

export function TasksPage() {
  const { t, i18n } = useTranslation();
  const [params] = useSearchParams();
  const today = today_iso();
  const [view, set_view] = useState<TaskView>(() => initial_view(params));
  const [case_filter, set_case_filter] = useState(() => params.get("case") ?? "");
  const [client_filter, set_client_filter] = useState(() => params.get("client") ?? "");
  const [dialog, set_dialog] = useState<TaskDialogState>(null);
  const [initial_date, set_initial_date] = useState<string | undefined>(undefined);
  const [to_delete, set_to_delete] = useState<TaskRecord | null>(null);
  const [handled_task, set_handled_task] = useState<string | null>(null);
  const [dismissed_task, set_dismissed_task] = useState<string | null>(null);

  // A view or filter shown again draws the answer held, which every task
  // write marks stale (or, for the list of every task, puts in place where a
  // read would answer the same): at a large office, reading every task again
  // at each switch to "All" held the window for seconds when its answer
  // landed. The date views key on today, so a new day reads them afresh.
  const list = useTaskList(task_list_input(view, today, case_filter, client_filter), { heldIsFresh: client_filter === "" });
  // The cases and clients give the lines their names and locks and fill the
  // pickers; a list already held (Today reads the same ones) is drawn as it is,
  // since every write that changes a name or an archive marks them stale: at
  // a large office their answers landing after the screen opened held the
  // window for most of a second.
  const cases = useCaseList({ includeArchived: true }, { heldIsFresh: true });
  const clients = useClientList({ includeArchived: true }, { heldIsFresh: true });
  const complete = useCompleteTask();
  const reopen = useReopenTask();
  const remove = useDeleteTask();
  const case_map = by_id(cases.data);
  const client_map = by_id(clients.data);
  const active_cases = useMemo(() => (cases.data ?? []).filter((item) => item.archivedAt === null), [cases.data]);

  // "create=task" opens the new-task dialog once for each time it appears, due on "date" when given.
  useCreateParam(
    "task",
    (address) => {
      set_initial_date(address.get("date") ?? undefined);
      set_dialog({});
    },
    ["date"],
  );

  // "task=<id>" opens that task once the list (and the cases that decide its lock) are known.
  const task_param = params.get("task");
  const cases_settled = cases.isSuccess || cases.isError;
  if (task_param && list.data && cases_settled && handled_task !== task_param) {
    set_handled_task(task_param);
    const named = list.data.find((task) => task.id === task_param);
    if (named && !task_locked(named, case_map)) set_dialog({ task: named });
  }
  const unavailable = Boolean(task_param && list.data && !list.data.some((task) => task.id === task_param) && dismissed_task !== task_param);

  const toggling = complete.isPending || reopen.isPending;
  const { reset: reset_complete, mutate: complete_task } = complete;
  const { reset: reset_reopen, mutate: reopen_task } = reopen;
  const reset_remove = remove.reset;
  // The same handlers while nothing is being written, so a scroll that draws
  // other rows leaves the rows already drawn as they are.
  const toggle = useCallback(
    (task: TaskRecord) => {
      if (toggling) return;
      reset_complete();
      reset_reopen();
      if (task.completed) reopen_task(task.id);
      else complete_task(task.id);
    },
    [toggling, reset_complete, reset_reopen, complete_task, reopen_task],
  );
  const open = useCallback((task: TaskRecord) => set_dialog({ task }), [set_dialog]);
  const ask_delete = useCallback(
    (task: TaskRecord) => {
      reset_remove();
      set_to_delete(task);
    },
    [reset_remove, set_to_delete],
  );

  return (
    <section className="flex flex-col gap-4">
      <PageHeader
        kicker={t("tasks.kicker")}
        title={t("tasks.title")}
        description={t("tasks.description")}
        actions={
          <Button
            onClick={() => {
              set_initial_date(undefined);
              set_dialog({});
            }}
          >
            {t("tasks.add")}
          </Button>
        }
      />
      <Tabs value={view} onValueChange={(value) => set_view(value as TaskView)}>
        <TabsList aria-label={t("tasks.filter")} className="flex-wrap">
          <CodeTabs codes={TASK_VIEWS} texts="tasks.views" />
        </TabsList>
      </Tabs>

      {unavailable && (
        <Alert className="flex flex-wrap items-center justify-between gap-3">
          <span>{t("tasks.recordUnavailable")}</span>
          <Button variant="outline" size="sm" onClick={() => set_dismissed_task(task_param)}>
            {t("tasks.dismissUnavailable")}
          </Button>
        </Alert>
      )}

      <div className="grid items-end gap-3 sm:grid-cols-[1fr_1fr_auto]">
        <label className="flex flex-col gap-1.5 text-sm font-semibold">
          {t("tasks.case")}
          <RecordPicker
            name="caseFilter"
            value={case_filter}
            onChange={(event) => set_case_filter(event.target.value)}
            items={case_picker_items(cases.data, i18n.language)}
            loading={cases.isPending}
            placeholder={t("tasks.allCases")}
            emptyText={t("cases.noResults")}
          />
        </label>
        <label className="flex flex-col gap-1.5 text-sm font-semibold">
          {t("tasks.client")}
          <RecordPicker
            name="clientFilter"
            value={client_filter}
            onChange={(event) => set_client_filter(event.target.value)}
            items={client_picker_items(clients.data)}
            loading={clients.isPending}
            placeholder={t("tasks.allClients")}
          />
        </label>
        <Button
          variant="secondary"
          onClick={() => {
            set_case_filter("");
            set_client_filter("");
          }}
        >
          {t("tasks.clearFilters")}
        </Button>
      </div>
      {cases.isError && <RecordsLoadError section={t("cases.title")} onRetry={() => void cases.refetch()} />}
      {clients.isError && <RecordsLoadError section={t("clients.title")} onRetry={() => void clients.refetch()} />}

      <Card className="flex flex-col gap-3">
        <div className="flex flex-wrap items-baseline justify-between gap-2">
          <h2 className="text-lg font-bold">{t(`tasks.views.${view}`)}</h2>
          {list.data && <span className="text-sm text-muted-foreground">{t("tasks.count", { count: list.data.length })}</span>}
        </div>
        {list.isError ? (
          <Alert variant="destructive">{t("app.loadError")}</Alert>
        ) : list.isPending ? (
          <QuietStatus>{t("records.loading")}</QuietStatus>
        ) : list.data.length === 0 ? (
          <p className="text-sm text-muted-foreground">{t(`tasks.emptyViews.${view}`)}</p>
        ) : (
          <TaskLines tasks={list.data} today={today} cases={case_map} clients={client_map} busy={toggling} onToggle={toggle} onOpen={open} onDelete={ask_delete} />
        )}
        {(complete.isError || reopen.isError) && dialog === null && <Alert variant="destructive">{t("tasks.statusError")}</Alert>}
      </Card>

      <TaskDialog
        state={dialog}
        cases={active_cases}
        clients={clients.data ?? []}
        loading={cases.isPending || clients.isPending}
        initialCaseId={case_filter || undefined}
        initialClientId={client_filter || undefined}
        initialDate={initial_date}
        onClose={() => set_dialog(null)}
      />
      <ConfirmDeleteDialog
        target={to_delete}
        onClose={() => set_to_delete(null)}
        write={remove}
        title={t("tasks.deleteTitle")}
        description={t("tasks.deleteDescription")}
        failure={t("tasks.deleteError")}
      />
    </section>
  );
}

interface LineProps {
  today: string;
  cases: ReadonlyMap<Id, CaseListItem>;
  clients: ReadonlyMap<Id, ClientListItem>;
  busy: boolean;
  onToggle: (task: TaskRecord) => void;
  onOpen: (task: TaskRecord) => void;
  onDelete: (task: TaskRecord) => void;
}

// A task's line is about this tall when its title and its date line each
// take one line; a longer one wraps, and is measured once drawn.
const TASK_LINE_PX = 69;
const task_line_estimate = () => TASK_LINE_PX;

/**
 * The tasks of the view, in the list's order; only those in view (and a few
 * either side) are drawn, so a view of every task of a large office opens
 * at once and scrolls freely.
 */
function TaskLines({ tasks, ...line }: LineProps & { tasks: readonly TaskRecord[] }) {
  const keys = useMemo(() => tasks.map((task) => task.id), [tasks]);
  const { rows, after, list } = useMeasuredRows<HTMLUListElement>(keys, task_line_estimate);
  return (
    <ul {...list} className="flex flex-col" style={{ paddingBottom: after }}>
      {rows.map(({ index, space }) => (
        <TaskLine key={tasks[index]!.id} task={tasks[index]!} index={index} count={tasks.length} space={space} {...line} />
      ))}
    </ul>
  );
}

const TaskLine = memo(function TaskLine({ task, index, count, space, today, cases, clients, busy, onToggle, onOpen, onDelete }: LineProps & {
  task: TaskRecord;
  /** The line's place in the list, and the list's length. */
  index: number;
  count: number;
  /** The space of the lines not drawn above it. */
  space: number;
}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const locked = task_locked(task, cases);
  const status = STATUS_BADGE[task_status(task, today)];
  const linked_case = task.caseId ? cases.get(task.caseId) : undefined;
  const linked_client = task.clientId ? clients.get(task.clientId) : undefined;
  const link = linked_case?.internalNumber ?? linked_client?.fullName;
  return (
    <li
      data-row={index}
      aria-posinset={index + 1}
      aria-setsize={count}
      style={space > 0 ? { marginTop: space } : undefined}
      className={cn("flex flex-wrap items-center gap-3 border-border py-3", index < count - 1 && "border-b", task.completed && "is-done", locked && "is-locked")}
    >
      <Checkbox
        checked={task.completed}
        disabled={busy || locked}
        aria-label={task.completed ? t("tasks.reopenAria", { title: task.title }) : t("tasks.completeAria", { title: task.title })}
        onChange={() => onToggle(task)}
      />
      <div className="min-w-0 flex-1">
        <Button variant="link" className={cn("h-auto p-0 font-semibold", task.completed && "line-through")} disabled={locked} onClick={() => onOpen(task)}>
          {task.title}
        </Button>
        <p className="text-sm text-muted-foreground">
          {format.date(task.dueDate)}
          {link && ` · ${link}`}
          {task.details && ` · ${task.details}`}
        </p>
      </div>
      <Badge variant={status.variant}>{t(status.key)}</Badge>
      <Button variant="ghost" size="sm" disabled={locked} aria-label={t("tasks.deleteAria", { title: task.title })} onClick={() => onDelete(task)}>
        {t("tasks.delete")}
      </Button>
    </li>
  );
});
