// The dialogs that hold the hearing, decision and task forms, shared by the
// agenda, the tasks screen and the case page. Each closes when its save
// resolves and otherwise keeps the entries and shows the failure under the
// form. Opening one forgets the last failure.

import { useState } from "react";
import { useTranslation } from "react-i18next";
import { FormDialog } from "@/components/form-dialog";
import { Alert } from "@/components/ui/alert";
import { error_message_or_fallback } from "@/lib/commands/errors";
import type { CaseListItem, ClientListItem, HearingRecord, Id, TaskRecord } from "@/lib/commands/types";
import { useCompleteTask, useRecordDecision, useReopenTask, useSaveHearing, useSaveTask } from "./hooks";
import { DecisionForm, HearingForm } from "./hearing-forms";
import { TaskForm } from "./task-form";

/** What a hearing dialog shows: a new hearing, or a hearing to edit. */
export type HearingDialogState = { hearing?: HearingRecord } | null;

export function HearingDialog({ state, initialCaseId, initialDate, onClose }: {
  state: HearingDialogState;
  initialCaseId?: Id;
  initialDate: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const save = useSaveHearing();
  const [opened, set_opened] = useState<HearingDialogState>(null);
  if (opened !== state) {
    set_opened(state);
    if (state) save.reset();
  }
  const hearing = state?.hearing;
  return (
    <FormDialog open={state !== null} onOpenChange={(open) => !open && onClose()} title={hearing ? t("agenda.editHearing") : t("agenda.add")}>
      {state && (
        <div className="flex flex-col gap-4">
          <HearingForm
            key={hearing?.id ?? "new"}
            hearing={hearing}
            initialCaseId={hearing?.caseId ?? initialCaseId}
            initialDate={hearing?.hearingDate ?? initialDate}
            busy={save.isPending}
            onCancel={onClose}
            onSave={async (input) => {
              await save.mutateAsync(input);
              onClose();
            }}
          />
          {save.isError && <Alert variant="destructive">{error_message_or_fallback(save.error, t("agenda.saveError"))}</Alert>}
        </div>
      )}
    </FormDialog>
  );
}

export function DecisionDialog({ hearing, onClose }: { hearing: HearingRecord | null; onClose: () => void }) {
  const { t } = useTranslation();
  const record = useRecordDecision();
  const [opened, set_opened] = useState<HearingRecord | null>(null);
  if (opened !== hearing) {
    set_opened(hearing);
    if (hearing) record.reset();
  }
  return (
    <FormDialog open={hearing !== null} onOpenChange={(open) => !open && onClose()} title={t("agenda.recordDecision")}>
      {hearing && (
        <div className="flex flex-col gap-4">
          <DecisionForm
            key={hearing.id}
            hearing={hearing}
            busy={record.isPending}
            onCancel={onClose}
            onSave={async (input) => {
              await record.mutateAsync(input);
              onClose();
            }}
          />
          {record.isError && <Alert variant="destructive">{t("agenda.decisionError")}</Alert>}
        </div>
      )}
    </FormDialog>
  );
}

/** What a task dialog shows: a new task, or a task to see and edit. */
export type TaskDialogState = { task?: TaskRecord } | null;

export function TaskDialog({ state, cases, clients, loading, initialCaseId, initialClientId, initialDate, onClose }: {
  state: TaskDialogState;
  cases: readonly CaseListItem[];
  clients: readonly ClientListItem[];
  loading?: boolean;
  initialCaseId?: Id;
  initialClientId?: Id;
  initialDate?: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const save = useSaveTask();
  const complete = useCompleteTask();
  const reopen = useReopenTask();
  const [opened, set_opened] = useState<TaskDialogState>(null);
  // A completion toggled inside the dialog shows the returned task's state.
  const [current, set_current] = useState<TaskRecord | undefined>(undefined);
  if (opened !== state) {
    set_opened(state);
    set_current(state?.task);
    if (state) {
      save.reset();
      complete.reset();
      reopen.reset();
    }
  }
  const toggling = complete.isPending || reopen.isPending;
  const toggle_failed = complete.isError || reopen.isError;
  const toggle = async () => {
    if (!current || toggling) return;
    complete.reset();
    reopen.reset();
    try {
      set_current(await (current.completed ? reopen.mutateAsync(current.id) : complete.mutateAsync(current.id)) as TaskRecord);
    } catch {
      // Shown below the form.
    }
  };
  return (
    <FormDialog open={state !== null} onOpenChange={(open) => !open && onClose()} title={state?.task ? t("tasks.details") : t("tasks.add")}>
      {state && (
        <div className="flex flex-col gap-4">
          <TaskForm
            key={state.task?.id ?? "new"}
            task={current}
            initialCaseId={initialCaseId}
            initialClientId={initialClientId}
            initialDate={initialDate}
            cases={cases}
            clients={clients}
            loading={loading}
            busy={save.isPending}
            toggle={current ? { onToggle: () => void toggle(), pending: toggling } : undefined}
            onSave={async (input) => {
              await save.mutateAsync(input);
              onClose();
            }}
          />
          {save.isError && <Alert variant="destructive">{error_message_or_fallback(save.error, t("tasks.saveError"))}</Alert>}
          {toggle_failed && <Alert variant="destructive">{t("tasks.statusError")}</Alert>}
        </div>
      )}
    </FormDialog>
  );
}
