// The form of a power of attorney: its numbers and notary office, the
// clients who granted it (a client held by another active power of attorney
// is shown with it and cannot be chosen), the lawyers it names and notes.
// The issue year is not typed: it is taken from the date of issue.

import { useMemo, useState } from "react";
import { useFieldArray, useForm, type Control } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import { z } from "zod";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { ControlledDateInput, ControlledMultiPicker } from "@/components/inputs/controlled";
import type { PickerItem } from "@/components/inputs/record-picker";
import { Button } from "@/components/ui/button";
import { Icon } from "@/components/ui/icon";
import { Input, Textarea } from "@/components/ui/input";
import type { ClientDetail, Id, PowerOfAttorneyDetail, PowerOfAttorneyInput } from "@/lib/commands/types";
import { parse_date_text } from "@/lib/format/dates";
import { ClientQuickCreateDialog } from "@/lib/records/client-form";
import { useClientList } from "@/lib/records/clients";
import { FieldSuggestions } from "@/lib/records/pickers";
import { power_of_attorney_label, usePowerOfAttorneyList } from "@/lib/records/powers-of-attorney";

const schema = z.object({
  internalSequence: z.string().trim().min(1),
  officialNumber: z.string(),
  issueDate: z
    .string()
    .refine((value) => value.trim() === "" || parse_date_text(value) !== undefined, { message: "INVALID_DATE" })
    .transform((value) => (value.trim() === "" ? "" : (parse_date_text(value) as string))),
  notaryOffice: z.string(),
  notes: z.string(),
  clientIds: z
    .array(z.string())
    .min(1)
    .refine((ids) => new Set(ids).size === ids.length),
  lawyers: z.array(z.object({ id: z.string().optional(), fullName: z.string().trim().min(1), barNumber: z.string(), notes: z.string() })),
});

type FormInput = z.input<typeof schema>;
type FormValues = z.output<typeof schema>;

function defaults(detail: PowerOfAttorneyDetail | undefined, suggested: string | undefined): FormInput {
  return {
    internalSequence: detail?.internalSequence ?? suggested ?? "",
    officialNumber: detail?.officialNumber ?? "",
    issueDate: detail?.issueDate ?? "",
    notaryOffice: detail?.notaryOffice ?? "",
    notes: detail?.notes ?? "",
    clientIds: detail?.clients.map((client) => client.id) ?? [],
    lawyers: detail?.lawyers.map((lawyer) => ({ id: lawyer.id, fullName: lawyer.fullName, barNumber: lawyer.barNumber ?? "", notes: lawyer.notes ?? "" })) ?? [],
  };
}

/** The save input: trimmed names, the issue year from the date, no date when empty. */
export function power_of_attorney_input(values: FormValues): PowerOfAttorneyInput {
  const input: PowerOfAttorneyInput = {
    internalSequence: values.internalSequence,
    officialNumber: values.officialNumber,
    notaryOffice: values.notaryOffice,
    notes: values.notes,
    clientIds: values.clientIds,
    lawyers: values.lawyers.map((lawyer) => ({ ...(lawyer.id ? { id: lawyer.id } : {}), fullName: lawyer.fullName, barNumber: lawyer.barNumber, notes: lawyer.notes })),
  };
  if (values.issueDate !== "") {
    input.issueDate = values.issueDate;
    input.issueYear = Number(values.issueDate.slice(0, 4));
  }
  return input;
}

export function PowerOfAttorneyForm({ detail, suggestedNumber, busy = false, onSubmit, onCancel }: {
  detail?: PowerOfAttorneyDetail;
  suggestedNumber?: string;
  busy?: boolean;
  onSubmit: (input: PowerOfAttorneyInput) => Promise<unknown> | unknown;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const clients = useClientList({ includeArchived: true });
  const active = usePowerOfAttorneyList({ includeArchived: false });
  const form = useForm<FormInput, unknown, FormValues>({ resolver: zodResolver(schema), defaultValues: defaults(detail, suggestedNumber) });
  const lawyers = useFieldArray({ control: form.control, name: "lawyers", keyName: "key" });
  const [creating, set_creating] = useState<string | null>(null);
  const [created, set_created] = useState<ClientDetail[]>([]);
  const { errors, isSubmitting } = form.formState;

  // The suggestion comes once the register has loaded; it fills only an empty field.
  const [suggested_once, set_suggested_once] = useState(suggestedNumber);
  if (suggestedNumber !== suggested_once) {
    set_suggested_once(suggestedNumber);
    if (suggestedNumber && form.getValues("internalSequence") === "") form.setValue("internalSequence", suggestedNumber);
  }

  const held = useMemo(() => {
    const map = new Map<Id, string>();
    for (const item of active.data ?? []) {
      if (item.id === detail?.id) continue;
      for (const client_id of item.clientIds) map.set(client_id, power_of_attorney_label(t, item));
    }
    return map;
  }, [active.data, detail?.id, t]);

  const items = useMemo<PickerItem[]>(() => {
    const listed = clients.data ?? [];
    const known = new Set(listed.map((client) => client.id));
    const all = [...listed, ...created.filter((client) => !known.has(client.id))];
    return all.map((client) => {
      const holder = held.get(client.id);
      return {
        value: client.id,
        label: holder ? `${client.fullName} · ${holder}` : client.fullName,
        search: `${client.internalNumber} ${client.primaryPhone ?? ""}`,
        disabled: client.archivedAt !== null || holder !== undefined,
      };
    });
  }, [clients.data, created, held]);

  const add_created = (client: ClientDetail) => {
    set_created((list) => [...list, client]);
    const chosen = form.getValues("clientIds");
    if (!chosen.includes(client.id)) form.setValue("clientIds", [...chosen, client.id], { shouldDirty: true });
  };

  const issue_error = errors.issueDate ? t("forms.invalidDate") : undefined;

  return (
    <>
      <GuardedForm
        control={form.control as unknown as Control<FormInput>}
        onSubmit={form.handleSubmit((values) => (busy ? undefined : onSubmit(power_of_attorney_input(values))))}
        className="flex flex-col gap-6"
      >
        <fieldset className="grid gap-4 sm:grid-cols-2">
          <legend className="mb-2 text-base font-bold">{t("poa.dataTitle")}</legend>
          <Field label={t("poa.fields.internalSequence")} required error={errors.internalSequence ? t("forms.required") : undefined}>
            <Input dir="ltr" autoFocus autoComplete="off" {...form.register("internalSequence")} />
          </Field>
          <Field label={t("poa.fields.officialNumber")}>
            <Input dir="ltr" autoComplete="off" {...form.register("officialNumber")} />
          </Field>
          <Field label={t("poa.fields.issueDate")} error={issue_error}>
            <ControlledDateInput control={form.control} name="issueDate" />
          </Field>
          <Field label={t("poa.fields.notaryOffice")}>
            <FieldSuggestions kind="notaryOffice" {...form.register("notaryOffice")} />
          </Field>
        </fieldset>

        <fieldset className="flex flex-col gap-3">
          <legend className="mb-2 text-base font-bold">{t("poa.clientsTitle")}</legend>
          <p className="text-sm text-muted-foreground">{t("poa.clientsHint")}</p>
          <Field label={t("poa.tabs.clients")} required error={errors.clientIds ? t("poa.clientsRequired") : clients.isError ? t("cases.form.clientsLoadError") : undefined}>
            <ControlledMultiPicker
              control={form.control}
              name="clientIds"
              items={items}
              loading={clients.isPending}
              placeholder={t("cases.form.clientSearch")}
              onCreate={(text) => set_creating(text)}
            />
          </Field>
        </fieldset>

        <fieldset className="flex flex-col gap-3">
          <legend className="mb-2 text-base font-bold">{t("poa.lawyersTitle")}</legend>
          {lawyers.fields.map((row, index) => (
            <div key={row.key} className="grid items-end gap-3 rounded-lg border border-border p-3 sm:grid-cols-[2fr_1fr_2fr_auto]">
              <Field label={t("poa.fields.lawyerName")} required error={errors.lawyers?.[index]?.fullName ? t("forms.required") : undefined}>
                <Input autoComplete="off" {...form.register(`lawyers.${index}.fullName`)} />
              </Field>
              <Field label={t("poa.fields.barNumber")}>
                <Input dir="ltr" autoComplete="off" {...form.register(`lawyers.${index}.barNumber`)} />
              </Field>
              <Field label={t("common.notes")}>
                <Input {...form.register(`lawyers.${index}.notes`)} />
              </Field>
              <Button variant="destructive" onClick={() => lawyers.remove(index)}>
                {t("documents.remove")}
              </Button>
            </div>
          ))}
          <div>
            <Button variant="outline" onClick={() => lawyers.append({ fullName: "", barNumber: "", notes: "" })}>
              <Icon name="plus" size={18} />
              {t("poa.addLawyer")}
            </Button>
          </div>
        </fieldset>

        <Field label={t("common.notes")}>
          <Textarea rows={3} {...form.register("notes")} />
        </Field>

        <div className="flex flex-wrap gap-2">
          <Button type="submit" disabled={busy || isSubmitting}>
            {t("poa.save")}
          </Button>
          <Button variant="outline" data-draft-cancel="" onClick={onCancel}>
            {t("common.cancel")}
          </Button>
        </div>
      </GuardedForm>
      <ClientQuickCreateDialog open={creating !== null} initialName={creating ?? ""} onOpenChange={(open) => !open && set_creating(null)} onCreated={add_created} />
    </>
  );
}
