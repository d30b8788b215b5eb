// The tasks tab of a case's file: open tasks first, each ticked done or open
// again from its row and edited in the task dialog.

import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/input";
import { cn } from "@/lib/cn";
import type { Id, TaskRecord } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { useCaseList } from "@/lib/records/cases";
import { useClientList } from "@/lib/records/clients";
import { useCompleteTask, useReopenTask } from "@/lib/schedule/hooks";
import { TaskDialog, type TaskDialogState } from "@/lib/schedule/schedule-dialogs";
import { tasks_in_display_order, useCaseTasks } from "./api/case-schedule";
import { CaseListTab } from "./case-list-tab";

export function CaseTasksTab({ caseId, archived }: { caseId: Id; archived: boolean }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const today = today_iso();
  const tasks = useCaseTasks(caseId);
  const cases = useCaseList({});
  const clients = useClientList({});
  const complete = useCompleteTask();
  const reopen = useReopenTask();
  const [task_dialog, set_task_dialog] = useState<TaskDialogState>(null);

  const ordered_tasks = useMemo(() => tasks_in_display_order(tasks.data ?? []), [tasks.data]);
  const toggling = complete.isPending || reopen.isPending;
  const toggle = (task: TaskRecord) => {
    if (toggling || archived) return;
    complete.reset();
    reopen.reset();
    if (task.completed) reopen.mutate(task.id);
    else complete.mutate(task.id);
  };

  return (
    <CaseListTab
      title={t("cases.detail.tabs.tasks")}
      query={tasks}
      items={ordered_tasks}
      add={!archived && { label: t("tasks.add"), onAdd: () => set_task_dialog({}) }}
      empty={t("cases.detail.noTasks")}
      footer={
        <>
          {(complete.isError || reopen.isError) && task_dialog === null && <Alert variant="destructive">{t("tasks.statusError")}</Alert>}
          <TaskDialog
            state={task_dialog}
            cases={cases.data ?? []}
            clients={clients.data ?? []}
            loading={cases.isPending || clients.isPending}
            initialCaseId={caseId}
            initialDate={today}
            onClose={() => set_task_dialog(null)}
          />
        </>
      }
    >
      {(task) => {
        const overdue = !task.completed && task.dueDate < today;
        return (
          <li key={task.id} className={cn("flex flex-wrap items-center gap-3 py-3 text-sm", overdue && "is-overdue", task.completed && "is-done")}>
            <Checkbox
              checked={task.completed}
              disabled={archived || toggling}
              aria-label={task.completed ? t("tasks.reopenAria", { title: task.title }) : t("tasks.completeAria", { title: task.title })}
              onChange={() => toggle(task)}
            />
            <Button variant="link" className={cn("h-auto p-0 font-semibold", task.completed && "line-through")} onClick={() => set_task_dialog({ task })}>
              {task.title}
            </Button>
            <span className="text-muted-foreground">{format.date(task.dueDate)}</span>
            {overdue && <Badge variant="destructive">{t("tasks.overdue")}</Badge>}
            {task.completed && <Badge variant="outline">{t("tasks.completed")}</Badge>}
          </li>
        );
      }}
    </CaseListTab>
  );
}
