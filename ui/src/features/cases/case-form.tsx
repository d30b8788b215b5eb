// The fields of a case, shared by the new-case page and the case's edit
// dialog: their rules, their three sections and the input they send.

import type { ReactNode } from "react";
import { useForm, type Control, type FieldErrors, type UseFormRegister } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import { z } from "zod";
import { CodeSelect } from "@/components/code-lists";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { ControlledDateInput } from "@/components/inputs/controlled";
import { Button } from "@/components/ui/button";
import { Input, Textarea } from "@/components/ui/input";
import { CASE_STATUSES, LITIGATION_DEGREES } from "@/lib/commands/contract.generated";
import type { CaseCreateInput, CaseDetail, CaseStatus, LitigationDegree } from "@/lib/commands/types";
import { fold_digits } from "@/lib/format/digits";
import { is_real_date } from "@/lib/format/dates";
import { FieldSuggestions } from "@/lib/records/pickers";

/** A typed year: digits of any script; empty is absent, anything else not a number. */
export function parse_year_text(value: unknown): number | undefined {
  if (typeof value === "number") return value;
  if (typeof value !== "string") return undefined;
  const text = fold_digits(value).trim();
  if (text === "") return undefined;
  return /^[0-9]+$/.test(text) ? Number(text) : Number.NaN;
}

const trimmed = z.string().trim();
const optional_day = z
  .string()
  .trim()
  .transform((value) => (value === "" ? undefined : value))
  .refine((value) => value === undefined || (/^\d{4}-\d{2}-\d{2}$/.test(value) && is_real_date(value)), { message: "INVALID_DATE" });
const year = (min: number) => z.preprocess(parse_year_text, z.number().int().min(min).max(9999).optional());

const case_fields = {
  internalNumber: trimmed.min(1),
  officialNumber: trimmed,
  officialYear: year(1800),
  judicialYear: year(1),
  courtName: trimmed,
  circuitName: trimmed,
  caseType: trimmed,
  litigationDegree: z.union([z.enum(LITIGATION_DEGREES), z.literal("")]),
  status: z.enum(CASE_STATUSES),
  filedOn: optional_day,
  closedOn: optional_day,
  subject: trimmed,
  notes: trimmed,
};

type CaseShape = { officialNumber: string; officialYear?: number; judicialYear?: number; filedOn?: string; closedOn?: string };

function across_fields(values: CaseShape, context: z.RefinementCtx): void {
  if (values.officialNumber === "" && (values.officialYear !== undefined || values.judicialYear !== undefined)) {
    context.addIssue({ code: "custom", path: ["officialNumber"], message: "NUMBER_REQUIRED_WITH_YEAR" });
  }
  if (values.filedOn && values.closedOn && values.closedOn < values.filedOn) {
    context.addIssue({ code: "custom", path: ["closedOn"], message: "CLOSED_BEFORE_FILED" });
  }
}

export const case_form_schema = z.object(case_fields).superRefine(across_fields);
export const new_case_form_schema = z.object({ ...case_fields, clientIds: z.array(z.string()).min(1) }).superRefine(across_fields);

/** What the form holds: texts as typed. */
export interface CaseFormInput {
  internalNumber: string;
  officialNumber: string;
  officialYear: string;
  judicialYear: string;
  courtName: string;
  circuitName: string;
  caseType: string;
  litigationDegree: LitigationDegree | "";
  status: CaseStatus;
  filedOn: string;
  closedOn: string;
  subject: string;
  notes: string;
}

export type CaseFormValues = z.output<typeof case_form_schema>;

export const EMPTY_CASE_FORM: CaseFormInput = {
  internalNumber: "",
  officialNumber: "",
  officialYear: "",
  judicialYear: "",
  courtName: "",
  circuitName: "",
  caseType: "",
  litigationDegree: "",
  status: "ACTIVE",
  filedOn: "",
  closedOn: "",
  subject: "",
  notes: "",
};

export function case_form_input(detail: CaseDetail): CaseFormInput {
  return {
    internalNumber: detail.internalNumber,
    officialNumber: detail.officialNumber ?? "",
    officialYear: detail.officialYear === null ? "" : String(detail.officialYear),
    judicialYear: detail.judicialYear === null ? "" : String(detail.judicialYear),
    courtName: detail.courtName ?? "",
    circuitName: detail.circuitName ?? "",
    caseType: detail.caseType ?? "",
    litigationDegree: detail.litigationDegree ?? "",
    status: detail.status,
    filedOn: detail.filedOn ?? "",
    closedOn: detail.closedOn ?? "",
    subject: detail.subject ?? "",
    notes: detail.notes ?? "",
  };
}

/** The command input of the values: empty texts and absent years left out. */
export function case_input(values: CaseFormValues): Omit<CaseCreateInput, "clients"> {
  const input: Omit<CaseCreateInput, "clients"> = { internalNumber: values.internalNumber, status: values.status };
  const texts = ["officialNumber", "courtName", "circuitName", "caseType", "subject", "notes", "filedOn", "closedOn"] as const;
  for (const key of texts) {
    const value = values[key];
    if (value) input[key] = value;
  }
  if (values.officialYear !== undefined && !Number.isNaN(values.officialYear)) input.officialYear = values.officialYear;
  if (values.judicialYear !== undefined && !Number.isNaN(values.judicialYear)) input.judicialYear = values.judicialYear;
  if (values.litigationDegree) input.litigationDegree = values.litigationDegree;
  return input;
}

const MESSAGES: Record<string, string> = {
  NUMBER_REQUIRED_WITH_YEAR: "cases.form.officialNumberRequired",
  CLOSED_BEFORE_FILED: "forms.closedBeforeFiled",
  INVALID_DATE: "forms.invalidDate",
};

function message_of(errors: FieldErrors<CaseFormInput>, name: keyof CaseFormInput, t: (key: string) => string): string | undefined {
  const error = errors[name];
  if (!error) return undefined;
  const known = typeof error.message === "string" ? MESSAGES[error.message] : undefined;
  if (known) return t(known);
  if (name === "internalNumber") return t("forms.required");
  if (name === "officialYear") return t("forms.invalidYear");
  if (name === "judicialYear") return t("forms.invalidJudicialYear");
  if (name === "filedOn" || name === "closedOn") return t("forms.invalidDate");
  return t("forms.invalid");
}

export function CaseFields({ register, control, errors, autoFocus = true, numberHint }: {
  register: UseFormRegister<CaseFormInput>;
  control: Control<CaseFormInput, unknown, CaseFormValues>;
  errors: FieldErrors<CaseFormInput>;
  autoFocus?: boolean;
  numberHint?: ReactNode;
}) {
  const { t } = useTranslation();
  const error = (name: keyof CaseFormInput) => message_of(errors, name, t);
  return (
    <>
      <fieldset className="grid gap-4 md:grid-cols-3">
        <legend className="mb-2 text-base font-bold">{t("cases.form.identitySection")}</legend>
        <Field label={t("cases.fields.caseNumber")} required hint={numberHint ?? t("cases.form.internalNumberHint")} error={error("internalNumber")}>
          <Input dir="ltr" autoComplete="off" autoFocus={autoFocus} {...register("internalNumber")} />
        </Field>
        <Field label={t("cases.fields.status")}>
          <CodeSelect codes={CASE_STATUSES} texts="cases.status" {...register("status")} />
        </Field>
        <Field label={t("cases.fields.litigationDegree")}>
          <CodeSelect codes={LITIGATION_DEGREES} texts="cases.degrees" empty={t("forms.notSpecified")} {...register("litigationDegree")} />
        </Field>
        <Field label={t("cases.fields.officialNumber")} hint={t("cases.form.officialNumberHint")} error={error("officialNumber")}>
          <Input dir="ltr" autoComplete="off" {...register("officialNumber")} />
        </Field>
        <Field label={t("cases.fields.caseYear")} hint={t("cases.form.caseYearHint")} error={error("officialYear")}>
          <Input dir="ltr" inputMode="numeric" autoComplete="off" {...register("officialYear")} />
        </Field>
        <Field label={t("cases.fields.judicialYear")} hint={t("cases.form.judicialYearHint")} error={error("judicialYear")}>
          <Input dir="ltr" inputMode="numeric" autoComplete="off" {...register("judicialYear")} />
        </Field>
        <Field label={t("cases.fields.caseType")} hint={t("cases.form.caseTypeHint")}>
          <FieldSuggestions kind="caseType" {...register("caseType")} />
        </Field>
      </fieldset>
      <fieldset className="grid gap-4 md:grid-cols-2">
        <legend className="mb-2 text-base font-bold">{t("cases.form.courtSection")}</legend>
        <Field label={t("cases.fields.courtName")}>
          <FieldSuggestions kind="courtName" placeholder={t("cases.form.courtPlaceholder")} {...register("courtName")} />
        </Field>
        <Field label={t("cases.fields.circuitName")}>
          <FieldSuggestions kind="circuitName" {...register("circuitName")} />
        </Field>
        <Field label={t("cases.fields.filedOn")} error={error("filedOn")}>
          <ControlledDateInput control={control} name="filedOn" />
        </Field>
        <Field label={t("cases.fields.closedOn")} error={error("closedOn")}>
          <ControlledDateInput control={control} name="closedOn" />
        </Field>
      </fieldset>
      <fieldset className="grid gap-4">
        <legend className="mb-2 text-base font-bold">{t("cases.form.subjectSection")}</legend>
        <Field label={t("cases.fields.summary")}>
          <Textarea rows={3} {...register("subject")} />
        </Field>
        <Field label={t("cases.fields.notes")}>
          <Textarea rows={3} {...register("notes")} />
        </Field>
      </fieldset>
    </>
  );
}

/** Submit, and the cancel that the enclosing dialog checks for unsaved input first. */
export function CaseFormActions({ submitLabel, disabled, onCancel }: { submitLabel: string; disabled: boolean; onCancel: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap gap-2">
      <Button type="submit" disabled={disabled}>
        {submitLabel}
      </Button>
      <Button variant="outline" data-draft-cancel="" onClick={onCancel}>
        {t("cases.cancel")}
      </Button>
    </div>
  );
}

/** The edit form of a stored case; the case's clients are edited elsewhere. */
export function CaseEditForm({ detail, busy = false, onSubmit, onCancel }: {
  detail: CaseDetail;
  busy?: boolean;
  onSubmit: (input: Omit<CaseCreateInput, "clients">) => Promise<unknown> | unknown;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const form = useForm<CaseFormInput, unknown, CaseFormValues>({ resolver: zodResolver(case_form_schema) as never, defaultValues: case_form_input(detail) });
  return (
    <GuardedForm control={form.control as unknown as Control<CaseFormInput>} onSubmit={form.handleSubmit((values) => onSubmit(case_input(values)))} className="flex flex-col gap-6">
      <CaseFields register={form.register} control={form.control} errors={form.formState.errors} />
      <CaseFormActions submitLabel={t("records.saveEdits")} disabled={busy || form.formState.isSubmitting} onCancel={onCancel} />
    </GuardedForm>
  );
}
