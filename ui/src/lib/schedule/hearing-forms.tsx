// The two hearing forms: `HearingForm` schedules a hearing or edits a
// scheduled one, `DecisionForm` records a hearing's decision and, when it was
// adjourned, the date of the next one. Both live in a FormDialog of their
// owner (the agenda, the case page), which runs the save and shows a failure.

import { useEffect, useMemo, useRef } from "react";
import { Controller, useWatch } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import type { z } from "zod";
import { FormActions, NotesField } from "@/components/form-actions";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { DateInput } from "@/components/inputs/date-input";
import { RecordPicker } from "@/components/inputs/record-picker";
import { TimeInput } from "@/components/inputs/time-input";
import { Textarea } from "@/components/ui/input";
import type { HearingDecisionInput, HearingInput, HearingRecord, Id } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { useCheckedForm } from "@/lib/forms/checked-form";
import { field_error_text, hearing_decision_schema, hearing_schema } from "@/lib/forms/schemas";
import { case_picker_item, useCase, useCaseList } from "@/lib/records/cases";
import { NoCasesPrompt, SuggestionsField } from "@/lib/records/pickers";

type HearingValues = z.input<typeof hearing_schema>;
type HearingParsed = z.output<typeof hearing_schema>;
type DecisionValues = z.input<typeof hearing_decision_schema>;
type DecisionParsed = z.output<typeof hearing_decision_schema>;

const text_or_absent = (value: string | null | undefined): string | undefined => (value === null || value === undefined || value === "" ? undefined : value);

function without_absent<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

/** The command input of the hearing form's values: absent instead of empty. */
export function hearing_input_of(values: HearingParsed, hearing?: HearingRecord): HearingInput {
  return without_absent<HearingInput>({
    id: hearing?.id,
    caseId: values.caseId.trim(),
    hearingDate: values.date,
    hearingTime: text_or_absent(values.time),
    hearingType: text_or_absent(values.type),
    location: text_or_absent(values.location),
    circuitName: text_or_absent(values.circuit),
    requiredDocuments: text_or_absent(values.requiredDocuments),
    notes: text_or_absent(values.notes),
  });
}

/**
 * The decision input: the trimmed text when any remains, and for an adjourned
 * hearing the next one on the given date with the decided hearing's time,
 * type, place, circuit and preparation (its notes stay behind).
 */
export function decision_input_of(values: DecisionParsed, hearing: HearingRecord): HearingDecisionInput {
  const text = values.decisionText.trim();
  const next: HearingInput | undefined =
    values.nextDate === ""
      ? undefined
      : without_absent<HearingInput>({
          caseId: hearing.caseId,
          hearingDate: values.nextDate,
          hearingTime: text_or_absent(hearing.hearingTime),
          hearingType: text_or_absent(hearing.hearingType),
          location: text_or_absent(hearing.location),
          circuitName: text_or_absent(hearing.circuitName),
          requiredDocuments: text_or_absent(hearing.requiredDocuments),
        });
  return without_absent<HearingDecisionInput>({ id: hearing.id, decisionText: text === "" ? undefined : text, nextHearing: next });
}

export interface HearingFormProps {
  hearing?: HearingRecord;
  initialCaseId?: Id;
  initialDate: string;
  busy: boolean;
  onSave: (input: HearingInput) => Promise<unknown>;
  onCancel: () => void;
}

export function HearingForm({ hearing, initialCaseId, initialDate, busy, onSave, onCancel }: HearingFormProps) {
  const { t, i18n } = useTranslation();
  const cases = useCaseList({});
  const creating = hearing === undefined;
  const form = useCheckedForm<HearingValues, HearingParsed>(zodResolver(hearing_schema), {
    caseId: hearing?.caseId ?? initialCaseId ?? "",
    date: hearing?.hearingDate ?? initialDate,
    time: hearing?.hearingTime ?? "",
    type: hearing?.hearingType ?? "",
    location: hearing?.location ?? "",
    circuit: hearing?.circuitName ?? "",
    requiredDocuments: hearing?.requiredDocuments ?? "",
    notes: hearing?.notes ?? "",
  });
  const { errors } = form.formState;
  const chosen = useWatch({ control: form.control, name: "caseId" });
  const chosen_case = useCase(creating && chosen ? chosen : undefined);

  // The chosen case's court and circuit fill the empty fields; the filling is
  // the form's own default, not a change of the user's.
  const filled_for = useRef<string | undefined>(undefined);
  useEffect(() => {
    const detail = chosen_case.data;
    if (!creating || !detail || detail.id !== chosen || filled_for.current === detail.id) return;
    filled_for.current = detail.id;
    const fill = (name: "location" | "circuit", value: string | null) => {
      if (value && form.getValues(name) === "" && !form.getFieldState(name).isDirty) {
        form.resetField(name, { defaultValue: value });
      }
    };
    fill("location", detail.courtName);
    fill("circuit", detail.circuitName);
  }, [chosen_case.data, chosen, creating, form]);

  const items = useMemo(() => (cases.data ?? []).map((item) => case_picker_item(item, i18n.language)), [cases.data, i18n.language]);

  if (creating && cases.data && cases.data.length === 0) return <NoCasesPrompt onCancel={onCancel} />;

  const submit = form.handleSubmit(async (values) => {
    await onSave(hearing_input_of(values, hearing));
  });

  return (
    <GuardedForm onSubmit={submit} control={form.control} className="flex flex-col gap-4">
      <Controller
        control={form.control}
        name="caseId"
        render={({ field }) => (
          <Field label={t("agenda.fields.case")} required error={field_error_text(errors.caseId, t)}>
            <RecordPicker
              name={field.name}
              value={field.value}
              onChange={field.onChange}
              items={items}
              loading={cases.isPending}
              required
              emptyText={t("cases.noResults")}
              placeholder={t("agenda.fields.casePlaceholder")}
            />
          </Field>
        )}
      />
      <div className="grid gap-4 sm:grid-cols-2">
        <Controller
          control={form.control}
          name="date"
          render={({ field }) => (
            <Field label={t("agenda.fields.date")} required error={field_error_text(errors.date, t)}>
              <DateInput name={field.name} value={field.value} onChange={field.onChange} onBlur={field.onBlur} required />
            </Field>
          )}
        />
        <Controller
          control={form.control}
          name="time"
          render={({ field }) => (
            <Field label={t("agenda.fields.time")} error={errors.time && t("forms.invalidTime")}>
              <TimeInput name={field.name} value={field.value} onChange={field.onChange} onBlur={field.onBlur} />
            </Field>
          )}
        />
      </div>
      <div className="grid gap-4 sm:grid-cols-2">
        <SuggestionsField control={form.control} name="type" kind="hearingType" label={t("agenda.fields.type")} />
        <SuggestionsField control={form.control} name="location" kind="courtName" label={t("agenda.fields.location")} />
      </div>
      <SuggestionsField control={form.control} name="circuit" kind="circuitName" label={t("agenda.fields.circuit")} />
      <Field label={t("agenda.fields.requiredDocuments")}>
        <Textarea {...form.register("requiredDocuments")} />
      </Field>
      <NotesField field={form.register("notes")} />
      <FormActions submit={t("agenda.save")} busy={busy} />
    </GuardedForm>
  );
}

export interface DecisionFormProps {
  hearing: HearingRecord;
  busy: boolean;
  onSave: (input: HearingDecisionInput) => Promise<unknown>;
  onCancel: () => void;
}

export function DecisionForm({ hearing, busy, onSave }: DecisionFormProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const form = useCheckedForm<DecisionValues, DecisionParsed>(zodResolver(hearing_decision_schema), { decisionText: hearing.decisionText ?? "", nextDate: "" });
  const { errors } = form.formState;
  const next = useWatch({ control: form.control, name: "nextDate" });
  const not_later = next !== "" && !errors.nextDate && next <= hearing.hearingDate;

  const submit = form.handleSubmit(async (values) => {
    await onSave(decision_input_of(values, hearing));
  });

  return (
    <GuardedForm onSubmit={submit} control={form.control} className="flex flex-col gap-4">
      <Field label={t("agenda.fields.decisionText")}>
        <Textarea autoFocus {...form.register("decisionText")} />
      </Field>
      <Controller
        control={form.control}
        name="nextDate"
        render={({ field }) => (
          <Field
            label={t("agenda.fields.nextHearing")}
            error={errors.nextDate && t("forms.invalidDate")}
            hint={not_later ? t("agenda.nextHearingNotLater", { date: format.date(hearing.hearingDate) }) : undefined}
          >
            <DateInput name={field.name} value={field.value} onChange={field.onChange} onBlur={field.onBlur} />
          </Field>
        )}
      />
      <p className="text-sm text-muted-foreground">{t("agenda.nextHearingHint")}</p>
      <FormActions submit={t("agenda.recordDecision")} busy={busy} />
    </GuardedForm>
  );
}
