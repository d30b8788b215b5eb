// The documents of one record (or of the whole office): list, add from a file
// the user picks, edit the details, open, show in folder and remove. Shown by
// the documents screen and by the documents tabs of the case, client and
// power-of-attorney pages.

import { useRef, useState } from "react";
import { Controller, useForm } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { CodeSelect } from "@/components/code-lists";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { Field } from "@/components/field";
import { FormDialog } from "@/components/form-dialog";
import { GuardedForm } from "@/components/guarded-form";
import { DateInput } from "@/components/inputs/date-input";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Icon } from "@/components/ui/icon";
import { Input } from "@/components/ui/input";
import { is_cancelled, parse_command_error } from "@/lib/commands/errors";
import type { AttachmentCategory, AttachmentListInput, AttachmentRecord, CaseListItem, ClientListItem, ExpenseRecord, Id } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { ATTACHMENT_CATEGORIES, attachment_schema } from "@/lib/forms/schemas";
import {
  file_mark_for,
  useAddAttachment,
  useAttachmentList,
  useCaseLookup,
  useClientLookup,
  useExpenseLookup,
  useOpenAttachment,
  useRemoveAttachment,
  useRevealAttachment,
  useSelectAttachmentSource,
  useUpdateAttachment,
} from "./api/attachments";

export interface AttachmentsPanelProps {
  owner: AttachmentListInput;
  title?: string;
  description?: string;
  allowAdd?: boolean;
  showOwner?: boolean;
  readOnly?: boolean;
  startAdding?: boolean;
}

interface FormValues {
  category: AttachmentCategory;
  descriptionValue: string;
  documentDate: string;
}

const EMPTY_FORM: FormValues = { category: "OTHER", descriptionValue: "", documentDate: "" };

interface Picked {
  token: string;
  fileName: string;
}

/** Whether rows of these ids may be written: an active case, an expense of no blocked case. */
function useWriteRules(owner: AttachmentListInput, rows: AttachmentRecord[] | undefined) {
  const cases = useCaseLookup(true);
  const needs_expenses = owner.expenseId !== undefined || (rows ?? []).some((row) => row.expenseId !== null);
  const expenses = useExpenseLookup(needs_expenses);
  const case_blocked = (id: Id | null | undefined): boolean => {
    if (id === null || id === undefined) return false;
    return !(cases.data ?? []).some((item: CaseListItem) => item.id === id && item.archivedAt === null);
  };
  const expense_blocked = (id: Id | null | undefined): boolean => {
    if (id === null || id === undefined) return false;
    const expense = (expenses.data ?? []).find((item: ExpenseRecord) => item.id === id);
    return expense === undefined || case_blocked(expense.caseId);
  };
  return { cases: cases.data ?? [], case_blocked, expense_blocked };
}

export function AttachmentsPanel({ owner, title, description, allowAdd = true, showOwner = false, readOnly = false, startAdding = false }: AttachmentsPanelProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const list = useAttachmentList(owner);
  const add = useAddAttachment();
  const update = useUpdateAttachment();
  const remove = useRemoveAttachment();
  const open_file = useOpenAttachment();
  const reveal = useRevealAttachment();
  const select_source = useSelectAttachmentSource();
  const rules = useWriteRules(owner, list.data);

  const [dialog_open, set_dialog_open] = useState(false);
  const [picked, set_picked] = useState<Picked | null>(null);
  const [editing, set_editing] = useState<Id | null>(null);
  const [marked, set_marked] = useState<AttachmentRecord | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const saving_guard = useRef(false);
  const picking_guard = useRef(false);
  const generation = useRef(0);
  const form = useForm<FormValues>({ resolver: zodResolver(attachment_schema) as never, defaultValues: EMPTY_FORM });

  const panel_read_only = readOnly || rules.case_blocked(owner.caseId) || rules.expense_blocked(owner.expenseId);

  // Each request to start adding opens the dialog once, if adding is allowed then.
  const [honoured, set_honoured] = useState(false);
  if (!startAdding && honoured) set_honoured(false);
  if (startAdding && !honoured) {
    set_honoured(true);
    if (allowAdd && !panel_read_only && !dialog_open) {
      form.reset(EMPTY_FORM);
      set_editing(null);
      set_error(null);
      set_dialog_open(true);
    }
  }

  const open_add = () => {
    set_error(null);
    set_editing(null);
    form.reset(EMPTY_FORM);
    set_dialog_open(true);
  };

  const start_edit = (row: AttachmentRecord) => {
    set_error(null);
    set_editing(row.id);
    form.reset({ category: row.category, descriptionValue: row.description ?? "", documentDate: row.documentDate ?? "" });
    set_dialog_open(true);
  };

  const close_dialog = () => {
    if (saving_guard.current) return;
    generation.current += 1;
    set_picked(null);
    form.reset(EMPTY_FORM);
    set_editing(null);
    set_dialog_open(false);
  };

  const pick_file = async () => {
    if (picking_guard.current || saving_guard.current) return;
    picking_guard.current = true;
    set_error(null);
    const asked_in = generation.current;
    try {
      const source = await select_source.mutateAsync();
      if (generation.current === asked_in) set_picked({ token: source.sourceToken, fileName: source.filename });
    } catch (failure) {
      if (generation.current === asked_in && !is_cancelled(failure)) set_error(t("documents.pickError"));
    } finally {
      picking_guard.current = false;
    }
  };

  const save = async (values: FormValues) => {
    if (saving_guard.current || picking_guard.current) return;
    if (editing === null && picked === null) return;
    saving_guard.current = true;
    set_error(null);
    const details = {
      category: values.category,
      ...(values.descriptionValue !== "" ? { description: values.descriptionValue } : {}),
      ...(values.documentDate !== "" ? { documentDate: values.documentDate } : {}),
    };
    try {
      if (editing !== null) {
        await update.mutateAsync({ id: editing, ...details });
      } else if (picked !== null) {
        const token = picked.token;
        set_picked(null);
        await add.mutateAsync({ ...owner, sourceToken: token, ...details });
      }
      saving_guard.current = false;
      close_dialog();
    } catch (failure) {
      if (editing !== null) set_error(t("documents.updateError"));
      else set_error(parse_command_error(failure)?.code === "ATTACHMENT_SOURCE_MISSING" ? t("documents.sourceMissing") : t("documents.copyError"));
    } finally {
      saving_guard.current = false;
    }
  };

  const hand_over = (run: typeof open_file, id: Id, failure_text: string) => {
    set_error(null);
    run.mutate(id, { onError: () => set_error(failure_text) });
  };

  const picking = select_source.isPending;
  const pending = add.isPending || update.isPending;
  const adding = editing === null;
  const errors = form.formState.errors;

  return (
    <Card className="attachments-panel flex flex-col gap-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h2 className="text-lg font-bold">{title ?? t("documents.title")}</h2>
          <p className="text-sm text-muted-foreground">{description ?? t("documents.panelHint")}</p>
        </div>
        {allowAdd && (
          <Button onClick={open_add}>
            <Icon name="plus" />
            {t("documents.add")}
          </Button>
        )}
      </div>

      {list.isPending ? (
        <p className="text-sm text-muted-foreground" role="status">
          {t("documents.loading")}
        </p>
      ) : list.isError ? (
        <Alert variant="destructive">{t("documents.loadError")}</Alert>
      ) : list.data.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("documents.empty")}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-border" aria-label={title ?? t("documents.title")}>
          {list.data.map((row) => {
            const writable = !rules.case_blocked(row.caseId) && !rules.expense_blocked(row.expenseId);
            const mark = file_mark_for(row.originalFilename);
            return (
              <li key={row.id} className="attachment-row flex flex-wrap items-center gap-3 py-3">
                <span className="flex h-10 min-w-10 items-center justify-center rounded-md bg-muted px-1 text-xs font-bold" aria-hidden="true">
                  {mark ?? t("documents.fileMark")}
                </span>
                <div className="flex min-w-0 flex-1 flex-col gap-0.5">
                  <bdi className="truncate font-semibold">{row.originalFilename}</bdi>
                  <span className="text-xs text-muted-foreground">
                    {t(`documents.categories.${row.category}`)}
                    {row.documentDate && <> · {format.date(row.documentDate)}</>}
                    {" · "}
                    <bdi>{format.bytes(row.fileSizeBytes)}</bdi>
                    {row.description && (
                      <>
                        {" · "}
                        <bdi dir="auto">{row.description}</bdi>
                      </>
                    )}
                  </span>
                  {showOwner && <AttachmentOwnerLink row={row} />}
                </div>
                <div className="flex flex-wrap gap-1">
                  <Button variant="ghost" size="sm" aria-label={t("documents.openAria", { name: row.originalFilename })} disabled={open_file.isPending} onClick={() => hand_over(open_file, row.id, t("documents.openError"))}>
                    {t("documents.open")}
                  </Button>
                  <Button variant="ghost" size="sm" aria-label={t("documents.revealAria", { name: row.originalFilename })} disabled={reveal.isPending} onClick={() => hand_over(reveal, row.id, t("documents.revealError"))}>
                    {t("documents.reveal")}
                  </Button>
                  {!readOnly && writable && (
                    <>
                      <Button variant="ghost" size="sm" aria-label={t("documents.editAria", { name: row.originalFilename })} onClick={() => start_edit(row)}>
                        {t("records.edit")}
                      </Button>
                      <Button
                        variant="ghost"
                        size="sm"
                        className="text-destructive"
                        aria-label={t("documents.removeAria", { name: row.originalFilename })}
                        onClick={() => {
                          set_error(null);
                          remove.reset();
                          set_marked(row);
                        }}
                      >
                        {t("documents.remove")}
                      </Button>
                    </>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}

      {!dialog_open && marked === null && error && <Alert variant="destructive">{error}</Alert>}

      <FormDialog open={dialog_open} onOpenChange={(next) => (next ? set_dialog_open(true) : close_dialog())} title={adding ? t("documents.add") : t("documents.editTitle")}>
        <GuardedForm onSubmit={(event) => form.handleSubmit(save)(event)} control={form.control} extraValue={picked?.token ?? null} className="flex flex-col gap-4">
          {error && <Alert variant="destructive">{error}</Alert>}
          {adding && (
            <div className="flex flex-wrap items-center gap-3 rounded-lg border border-dashed border-border p-3">
              <Icon name="documents" />
              <div className="flex min-w-0 flex-1 flex-col">
                <bdi className="truncate font-semibold">{picked?.fileName ?? t("documents.noFile")}</bdi>
                <span className="text-xs text-muted-foreground">{t("documents.copyNote")}</span>
              </div>
              <Button variant="secondary" disabled={picking || pending} onClick={() => void pick_file()}>
                {t("documents.pick")}
              </Button>
            </div>
          )}
          <Field label={t("documents.category")}>
            <CodeSelect codes={ATTACHMENT_CATEGORIES} texts="documents.categories" {...form.register("category")} />
          </Field>
          <Field label={t("documents.description")}>
            <Input dir="auto" {...form.register("descriptionValue")} />
          </Field>
          <Field label={t("documents.date")} error={errors.documentDate ? t("forms.invalidDate") : null}>
            <Controller control={form.control} name="documentDate" render={({ field }) => <DateInput name={field.name} value={field.value} onChange={(event) => field.onChange(event.target.value)} onBlur={field.onBlur} />} />
          </Field>
          <div className="flex justify-end gap-2">
            <Button type="submit" disabled={picking || pending || (adding && picked === null)}>
              {adding ? t("documents.save") : t("records.saveEdits")}
            </Button>
            <Button variant="secondary" data-draft-cancel disabled={pending}>
              {t("common.cancel")}
            </Button>
          </div>
        </GuardedForm>
      </FormDialog>

      <ConfirmDeleteDialog
        target={marked}
        onClose={() => set_marked(null)}
        write={remove}
        title={t("documents.removeTitle")}
        description={t("documents.removeDescription")}
        failure={t("documents.removeError")}
        onDone={() => set_error(null)}
        onError={() => set_error(t("documents.removeError"))}
      />
    </Card>
  );
}

/** The record a row belongs to, as a link (an expense's documents have none). */
export function AttachmentOwnerLink({ row }: { row: AttachmentRecord }) {
  const { t } = useTranslation();
  const cases = useCaseLookup(true, row.caseId !== null);
  const clients = useClientLookup(true, row.clientId !== null);
  if (row.caseId !== null) {
    const found = (cases.data ?? []).find((item: CaseListItem) => item.id === row.caseId);
    return <OwnerLink to={`/cases/${row.caseId}`} kind={t("documents.owner.case")} name={found?.internalNumber ?? "…"} />;
  }
  if (row.clientId !== null) {
    const found = (clients.data ?? []).find((item: ClientListItem) => item.id === row.clientId);
    return <OwnerLink to={`/clients/${row.clientId}`} kind={t("documents.owner.client")} name={found?.fullName ?? "…"} />;
  }
  if (row.powerOfAttorneyId !== null) return <OwnerLink to={`/powers-of-attorney/${row.powerOfAttorneyId}`} kind={t("documents.owner.poa")} />;
  return <span className="text-xs text-muted-foreground">{t("documents.owner.expense")}</span>;
}

/** A link to a document's record: its kind, then its name where it has one. */
function OwnerLink({ to, kind, name }: { to: string; kind: string; name?: string }) {
  return (
    <Link className="text-xs text-primary underline-offset-2 hover:underline" to={to}>
      {kind}
      {name !== undefined && (
        <>
          {" "}
          <bdi>{name}</bdi>
        </>
      )}
    </Link>
  );
}
