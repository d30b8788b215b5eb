// The payment and expense forms, shown in a FormDialog by the finances screen
// and the case page. Both keep every value as text while editing and send the
// back end's input on a valid submit; the back end checks the same rules again.

import { useEffect, useMemo } from "react";
import { Controller, useWatch, type Control, type FieldValues, type Path, type UseFormRegisterReturn } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { CodeSelect } from "@/components/code-lists";
import { FormActions, NotesField } from "@/components/form-actions";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { AmountInput } from "@/components/inputs/amount-input";
import { DateInput } from "@/components/inputs/date-input";
import { RecordPicker } from "@/components/inputs/record-picker";
import { Button, button_variants } from "@/components/ui/button";
import type { CaseListItem, ClientListItem, ExpenseInput, ExpenseRecord, ExpenseType, PaymentInput, PaymentMethod, PaymentRecord } from "@/lib/commands/types";
import { format_amount_minor, parse_amount_minor } from "@/lib/format/amount";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { useCheckedForm } from "@/lib/forms/checked-form";
import { expense_schema, payment_schema } from "@/lib/forms/schemas";
import { case_picker_items, useCase } from "@/lib/records/cases";
import { client_picker_item } from "@/lib/records/clients";
import { EXPENSE_TYPES, PAYMENT_METHODS } from "./api/finances";

export interface PaymentFormValues {
  caseId: string;
  payerClientId: string;
  amount: string;
  date: string;
  method: string;
  notes: string;
}

export interface ExpenseFormValues {
  caseId: string;
  clientId: string;
  amount: string;
  date: string;
  type: string;
  notes: string;
}

const NO_PARTIES: ReadonlyArray<{ clientId: string; fullName: string }> = [];

const or_absent = (text: string) => (text === "" ? undefined : text);

/** What a valid payment form sends. */
export function payment_input_of(values: PaymentFormValues, id?: string): PaymentInput {
  return {
    id,
    caseId: values.caseId.trim(),
    payerClientId: values.payerClientId.trim(),
    amountMinor: parse_amount_minor(values.amount) ?? 0,
    paymentDate: values.date,
    paymentMethod: or_absent(values.method) as PaymentMethod | undefined,
    notes: or_absent(values.notes),
  };
}

/** What a valid expense form sends: a case, a client or neither (an office expense). */
export function expense_input_of(values: ExpenseFormValues, id?: string): ExpenseInput {
  return {
    id,
    caseId: or_absent(values.caseId),
    clientId: or_absent(values.clientId),
    amountMinor: parse_amount_minor(values.amount) ?? 0,
    expenseDate: values.date,
    expenseType: values.type as ExpenseType,
    notes: or_absent(values.notes),
  };
}

/** The notes and the footer that end both forms. */
function FormTail({ notes, busy, submit }: { notes: UseFormRegisterReturn; busy?: boolean; submit: string }) {
  return (
    <>
      <NotesField field={notes} />
      <FormActions submit={submit} busy={busy} cancelVariant="secondary" />
    </>
  );
}

/** The form's case field (`caseId`), a picker over the given cases, with the text of its form error. */
function CasePicker<V extends FieldValues>({ control, cases, required, onChosen, error }: {
  control: Control<V>;
  cases: CaseListItem[] | undefined;
  required: boolean;
  onChosen: () => void;
  error?: unknown;
}) {
  const { t, i18n } = useTranslation();
  return (
    <Controller
      control={control}
      name={"caseId" as Path<V>}
      render={({ field }) => (
        <Field label={t("finances.case")} required={required} error={error ? t("forms.chooseCase") : undefined}>
          <RecordPicker
            name={field.name}
            items={case_picker_items(cases, i18n.language)}
            value={field.value as string}
            required={required}
            placeholder={t("agenda.fields.casePlaceholder")}
            emptyText={t("cases.noResults")}
            onChange={(event) => {
              field.onChange(event.target.value);
              onChosen();
            }}
          />
        </Field>
      )}
    />
  );
}

/** The amount and the date of an entry, with the texts of their form errors. */
function AmountAndDate<V extends FieldValues>({ control, dateLabel, errors }: { control: Control<V>; dateLabel: string; errors: { amount?: unknown; date?: unknown } }) {
  const { t } = useTranslation();
  return (
    <div className="grid gap-4 sm:grid-cols-2">
      <Controller
        control={control}
        name={"amount" as Path<V>}
        render={({ field }) => (
          <Field label={t("finances.amount")} required error={errors.amount ? t("finances.amountInvalid") : undefined}>
            <AmountInput name={field.name} value={field.value as string} onChange={field.onChange} onBlur={field.onBlur} />
          </Field>
        )}
      />
      <Controller
        control={control}
        name={"date" as Path<V>}
        render={({ field }) => (
          <Field label={dateLabel} required error={errors.date ? t("forms.invalidDate") : undefined}>
            <DateInput name={field.name} value={field.value as string} required onChange={(event) => field.onChange(event.target.value)} />
          </Field>
        )}
      />
    </div>
  );
}

/** Shown in place of a new payment's form while the office has no active case. */
export function EmptyCasesNotice({ onCancel }: { onCancel: () => void }) {
  const { t } = useTranslation();
  return (
    <div role="status" className="flex flex-col gap-3">
      <p className="font-semibold">{t("agenda.noCasesTitle")}</p>
      <p className="text-sm text-muted-foreground">{t("agenda.noCasesHint")}</p>
      <div className="flex flex-wrap gap-2">
        <Link to="/cases/new" className={button_variants()} onClick={onCancel}>
          {t("dashboard.addCase")}
        </Link>
        <Button variant="secondary" onClick={onCancel}>
          {t("common.cancel")}
        </Button>
      </div>
    </div>
  );
}

/** What both forms are given: the entry edited (none for a new one), the case a new one starts with, the cases to choose from and the save. */
interface EntryFormProps<R, I> {
  initial?: R;
  initialCaseId?: string;
  cases?: CaseListItem[];
  busy?: boolean;
  onSave: (input: I) => Promise<unknown>;
  onCancel: () => void;
}

export type PaymentFormProps = EntryFormProps<PaymentRecord, PaymentInput>;

export function PaymentForm({ initial, initialCaseId, cases, busy, onSave, onCancel }: PaymentFormProps) {
  const { t } = useTranslation();
  const form = useCheckedForm<PaymentFormValues>(zodResolver(payment_schema) as never, {
    caseId: initial?.caseId ?? initialCaseId ?? "",
    payerClientId: initial?.payerClientId ?? "",
    amount: initial ? format_amount_minor(initial.amountMinor) : "",
    date: initial?.paymentDate ?? today_iso(),
    method: initial?.paymentMethod ?? "",
    notes: initial?.notes ?? "",
  });
  const case_id = useWatch({ control: form.control, name: "caseId" });
  const payer = useWatch({ control: form.control, name: "payerClientId" });
  const detail = useCase(case_id);
  const loaded = detail.data && detail.data.id === case_id ? detail.data : undefined;
  const parties = loaded?.clients ?? NO_PARTIES;

  // A case with a single client has its payer without a choice.
  const only_party = loaded?.clients.length === 1 ? loaded.clients[0]?.clientId : undefined;
  useEffect(() => {
    if (only_party && payer === "") form.setValue("payerClientId", only_party, { shouldDirty: true, shouldValidate: form.formState.isSubmitted });
  }, [only_party, payer, form]);

  if (cases && cases.length === 0 && !initial) return <EmptyCasesNotice onCancel={onCancel} />;

  const { errors } = form.formState;
  // A failed save is the dialog's to show; GuardedForm ends the submission and the form keeps what was typed.
  const submit = form.handleSubmit((values) => onSave(payment_input_of(values as PaymentFormValues, initial?.id)));

  return (
    <GuardedForm onSubmit={submit} control={form.control} className="flex flex-col gap-4">
      <CasePicker control={form.control} cases={cases} required onChosen={() => form.setValue("payerClientId", "")} error={errors.caseId} />
      <Controller
        control={form.control}
        name="payerClientId"
        render={({ field }) => (
          <Field label={t("finances.payer")} required error={errors.payerClientId && t("forms.choosePayer")}>
            <RecordPicker
              name={field.name}
              items={parties.map((p) => ({ value: p.clientId, label: p.fullName }))}
              value={field.value}
              required
              loading={detail.isFetching}
              disabled={case_id === ""}
              placeholder={t("finances.payerPlaceholder")}
              onChange={(event) => field.onChange(event.target.value)}
            />
          </Field>
        )}
      />
      <AmountAndDate control={form.control} dateLabel={t("finances.paymentDate")} errors={errors} />
      <Field label={t("finances.method")} error={errors.method && t("forms.invalid")}>
        <CodeSelect codes={PAYMENT_METHODS} texts="finances.methods" empty={t("forms.notSpecified")} {...form.register("method")} />
      </Field>
      <FormTail notes={form.register("notes")} busy={busy} submit={t("finances.savePayment")} />
    </GuardedForm>
  );
}

export interface ExpenseFormProps extends EntryFormProps<ExpenseRecord, ExpenseInput> {
  clients?: ClientListItem[];
}

export function ExpenseForm({ initial, initialCaseId, cases, clients, busy, onSave }: ExpenseFormProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const start_case = initial?.caseId ?? initialCaseId ?? "";
  const form = useCheckedForm<ExpenseFormValues>(zodResolver(expense_schema) as never, {
    caseId: start_case,
    clientId: start_case !== "" ? "" : (initial?.clientId ?? ""),
    amount: initial ? format_amount_minor(initial.amountMinor) : "",
    date: initial?.expenseDate ?? today_iso(),
    type: initial?.expenseType ?? "COURT_FEE",
    notes: initial?.notes ?? "",
  });
  const case_id = useWatch({ control: form.control, name: "caseId" });
  const chosen_case = (cases ?? []).find((c) => c.id === case_id);
  const initial_client = initial?.clientId;
  const client_items = useMemo(
    () =>
      (clients ?? [])
        .filter((c) => c.archivedAt === null || c.id === initial_client)
        .map((c) => ({ ...client_picker_item(c), disabled: c.archivedAt !== null })),
    [clients, initial_client],
  );
  const { errors } = form.formState;
  // A failed save is the dialog's to show; GuardedForm ends the submission and the form keeps what was typed.
  const submit = form.handleSubmit((values) => onSave(expense_input_of(values as ExpenseFormValues, initial?.id)));

  return (
    <GuardedForm onSubmit={submit} control={form.control} className="flex flex-col gap-4">
      <p className="text-sm text-muted-foreground">{t("finances.expenseHint")}</p>
      <div className="grid gap-4 sm:grid-cols-2">
        <CasePicker control={form.control} cases={cases} required={false} onChosen={() => form.setValue("clientId", "")} error={errors.caseId} />
        <Controller
          control={form.control}
          name="clientId"
          render={({ field }) => (
            <Field
              label={t("finances.client")}
              hint={case_id !== "" ? t("forms.clientFromCase", { names: format.list(chosen_case?.clientNames ?? []) }) : undefined}
              error={errors.clientId && t("forms.invalid")}
            >
              <RecordPicker
                name={field.name}
                items={client_items}
                value={field.value}
                disabled={case_id !== ""}
                placeholder={t("tasks.allClients")}
                onChange={(event) => field.onChange(event.target.value)}
              />
            </Field>
          )}
        />
      </div>
      <AmountAndDate control={form.control} dateLabel={t("finances.expenseDate")} errors={errors} />
      <Field label={t("finances.expenseType")} error={errors.type && t("forms.invalid")}>
        <CodeSelect codes={EXPENSE_TYPES} texts="finances.expenseTypes" {...form.register("type")} />
      </Field>
      <FormTail notes={form.register("notes")} busy={busy} submit={t("finances.saveExpense")} />
    </GuardedForm>
  );
}
