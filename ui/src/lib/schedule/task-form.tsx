// The task form of the tasks screen and the case page. A task is linked to a
// case or to a client, never both: choosing a case empties and locks the
// client, whose names then come from the case.

import { useMemo } from "react";
import { Controller, useWatch } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import type { z } from "zod";
import { FormActions, NotesField } from "@/components/form-actions";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { DateInput } from "@/components/inputs/date-input";
import { RecordPicker, type PickerItem } from "@/components/inputs/record-picker";
import { Button } from "@/components/ui/button";
import { Input, Textarea } from "@/components/ui/input";
import type { CaseListItem, ClientListItem, Id, TaskInput, TaskRecord } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { useCheckedForm } from "@/lib/forms/checked-form";
import { field_error_text, task_schema } from "@/lib/forms/schemas";
import { case_picker_item, useCase } from "@/lib/records/cases";

type TaskValues = z.input<typeof task_schema>;
type TaskParsed = z.output<typeof task_schema>;

/** The command input of the form's values: the id only when editing, empty texts left out. */
export function task_input_of(values: TaskParsed, task?: TaskRecord): TaskInput {
  const input: TaskInput = { title: values.title.trim(), dueDate: values.dueDate };
  if (task) input.id = task.id;
  if (values.caseId !== "") input.caseId = values.caseId;
  else if (values.clientId !== "") input.clientId = values.clientId;
  if (values.details !== "") input.details = values.details;
  if (values.notes !== "") input.notes = values.notes;
  return input;
}

/** The clients a task may be linked to: the active ones, and the task's own even when archived (not choosable). */
export function task_client_items(clients: readonly ClientListItem[], own_client: Id | null | undefined): PickerItem[] {
  const items: PickerItem[] = [];
  for (const client of clients) {
    const item = { value: client.id, label: client.fullName, search: `${client.internalNumber} ${client.primaryPhone ?? ""}` };
    if (client.archivedAt === null) items.push(item);
    else if (client.id === own_client) items.push({ ...item, disabled: true });
  }
  return items;
}

export interface TaskToggle {
  onToggle: () => void;
  pending: boolean;
}

export interface TaskFormProps {
  task?: TaskRecord;
  initialCaseId?: Id;
  initialClientId?: Id;
  initialDate?: string;
  cases: readonly CaseListItem[];
  clients: readonly ClientListItem[];
  loading?: boolean;
  busy: boolean;
  toggle?: TaskToggle;
  onSave: (input: TaskInput) => Promise<unknown>;
}

function first_values(props: TaskFormProps): TaskValues {
  const { task, initialCaseId, initialClientId, initialDate, clients } = props;
  const case_id = task ? (task.caseId ?? "") : (initialCaseId ?? "");
  const usable_initial_client = initialClientId && clients.some((client) => client.id === initialClientId && client.archivedAt === null) ? initialClientId : "";
  const client_id = case_id !== "" ? "" : task ? (task.clientId ?? "") : usable_initial_client;
  return {
    title: task?.title ?? "",
    dueDate: task?.dueDate ?? initialDate ?? today_iso(),
    caseId: case_id,
    clientId: client_id,
    details: task?.details ?? "",
    notes: task?.notes ?? "",
  };
}

export function TaskForm(props: TaskFormProps) {
  const { task, cases, clients, loading = false, busy, toggle, onSave } = props;
  const { t, i18n } = useTranslation();
  const format = useFormatters();
  const form = useCheckedForm<TaskValues, TaskParsed>(zodResolver(task_schema), first_values(props));
  const { errors } = form.formState;
  const case_id = useWatch({ control: form.control, name: "caseId" });
  const linked_case = useCase(case_id || undefined);
  const case_items = useMemo(() => cases.map((item) => case_picker_item(item, i18n.language)), [cases, i18n.language]);
  const client_items = useMemo(() => task_client_items(clients, task?.clientId), [clients, task?.clientId]);
  const case_names = linked_case.data?.clients.map((client) => client.fullName) ?? cases.find((item) => item.id === case_id)?.clientNames ?? [];

  const submit = form.handleSubmit(async (values) => {
    await onSave(task_input_of(values, task));
  });

  return (
    <GuardedForm onSubmit={submit} control={form.control} className="flex flex-col gap-4">
      <Field label={t("tasks.task")} required error={field_error_text(errors.title, t)}>
        <Input autoFocus {...form.register("title")} />
      </Field>
      <div className="grid gap-4 sm:grid-cols-2">
        <Controller
          control={form.control}
          name="dueDate"
          render={({ field }) => (
            <Field label={t("tasks.dueDate")} required error={field_error_text(errors.dueDate, t)}>
              <DateInput name={field.name} value={field.value} onChange={field.onChange} onBlur={field.onBlur} required />
            </Field>
          )}
        />
        <Controller
          control={form.control}
          name="caseId"
          render={({ field }) => (
            <Field label={t("tasks.case")} error={errors.caseId && t("forms.invalid")}>
              <RecordPicker
                name={field.name}
                value={field.value}
                items={case_items}
                loading={loading}
                emptyText={t("cases.noResults")}
                placeholder={t("tasks.noCase")}
                onChange={(event) => {
                  field.onChange(event);
                  // A case carries its clients: the direct link goes.
                  if (event.target.value !== "") form.setValue("clientId", "", { shouldDirty: true });
                }}
              />
            </Field>
          )}
        />
      </div>
      <Controller
        control={form.control}
        name="clientId"
        render={({ field }) => (
          <Field
            label={t("tasks.client")}
            error={errors.clientId && t("forms.invalid")}
            hint={case_id !== "" ? t("forms.clientFromCase", { names: format.list(case_names) }) : undefined}
          >
            <RecordPicker
              name={field.name}
              value={field.value}
              onChange={field.onChange}
              items={client_items}
              loading={loading}
              disabled={case_id !== ""}
              emptyText={t("clients.noResults")}
              placeholder={t("tasks.noClient")}
            />
          </Field>
        )}
      />
      <Field label={t("tasks.fieldDetails")}>
        <Textarea {...form.register("details")} />
      </Field>
      <NotesField field={form.register("notes")} />
      {task && toggle && (
        <div className="flex flex-wrap items-center gap-3 text-sm">
          <span>
            {t("tasks.status")}: {task.completed ? t("tasks.completed") : t("tasks.open")}
          </span>
          <Button variant="secondary" size="sm" disabled={toggle.pending} onClick={toggle.onToggle}>
            {task.completed ? t("tasks.reopen") : t("tasks.complete")}
          </Button>
        </div>
      )}
      <FormActions submit={t("tasks.save")} busy={busy} />
    </GuardedForm>
  );
}
