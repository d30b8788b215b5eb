// The client form of the new-client page, the client's edit dialog and the
// quick creation from the case and power-of-attorney forms, and the dialog
// of that quick creation with its probable-duplicate warning.

import { useEffect, useRef, useState, type ReactNode } from "react";
import { useForm, useWatch } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import { z } from "zod";
import { Field } from "@/components/field";
import { FormDialog } from "@/components/form-dialog";
import { GuardedForm } from "@/components/guarded-form";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Input, Textarea } from "@/components/ui/input";
import { duplicate_candidates, error_message_for, parse_command_error } from "@/lib/commands/errors";
import type { ClientDetail, ClientDuplicateCandidate, ClientFields } from "@/lib/commands/types";
import { field_error_text } from "@/lib/forms/schemas";
import { useClientList, useCreateClient } from "./clients";
import { suggest_next_number } from "./numbers";

export const client_form_schema = z.object({
  internalNumber: z.string().trim().min(1),
  fullName: z.string().trim().min(1),
  nationalId: z.string().trim().optional(),
  primaryPhone: z.string().trim().optional(),
  email: z.string().trim().optional(),
  address: z.string().trim().optional(),
  notes: z.string().trim().optional(),
});

export type ClientFormInput = z.input<typeof client_form_schema>;

/** The trimmed values, every optional field an empty text when left blank. */
export type ClientFormValues = Required<ClientFields>;

type Optional = "nationalId" | "primaryPhone" | "email" | "address" | "notes";

/** The client's fields with each absent optional one as an empty text. */
function with_blanks(values: Pick<ClientDetail, "internalNumber" | "fullName"> & Partial<Record<Optional, string | null>>): Pick<ClientDetail, "internalNumber" | "fullName"> & Record<Optional, string> {
  return {
    internalNumber: values.internalNumber,
    fullName: values.fullName,
    nationalId: values.nationalId ?? "",
    primaryPhone: values.primaryPhone ?? "",
    email: values.email ?? "",
    address: values.address ?? "",
    notes: values.notes ?? "",
  };
}

const complete = (values: z.output<typeof client_form_schema>): ClientFormValues => with_blanks(values);

/** The form's values of a stored client, absent values as empty texts. */
export function client_form_defaults(record: ClientDetail): ClientFormInput {
  return with_blanks(record);
}

export interface ClientFormProps {
  defaultValues?: Partial<ClientFormInput>;
  suggestedNumber?: string;
  busy?: boolean;
  submitLabel: string;
  onSubmit: (values: ClientFormValues) => Promise<unknown> | unknown;
  onCancel?: () => void;
  /** Called on every change of a value, typed or set. */
  onEdit?: () => void;
}

export function ClientForm({ defaultValues, suggestedNumber, busy = false, submitLabel, onSubmit, onCancel, onEdit }: ClientFormProps) {
  const { t } = useTranslation();
  const form = useForm<ClientFormInput, unknown, z.output<typeof client_form_schema>>({
    resolver: zodResolver(client_form_schema),
    defaultValues: { internalNumber: "", fullName: "", ...defaultValues },
  });
  const { errors, isSubmitting } = form.formState;
  const number = useWatch({ control: form.control, name: "internalNumber" });

  // The suggestion fills an empty number, and follows a newer suggestion (the
  // list read again after another client was made) for as long as the number
  // is the one suggested; a number the user wrote stays.
  const suggested_shown = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (!suggestedNumber) return;
    const current = form.getValues("internalNumber");
    if (current !== "" && current !== suggested_shown.current) return;
    form.setValue("internalNumber", suggestedNumber);
    suggested_shown.current = suggestedNumber;
  }, [suggestedNumber, form]);

  useEffect(() => {
    if (!onEdit) return;
    const subscription = form.watch((_values, { type }) => {
      if (type === "change") onEdit();
    });
    return () => subscription.unsubscribe();
  }, [form, onEdit]);

  const error = (name: keyof ClientFormInput) => field_error_text(errors[name], t);
  const number_hint = suggestedNumber && number === suggestedNumber ? t("forms.suggestedNumber") : t("clients.form.internalNumberHint");

  return (
    <GuardedForm control={form.control} onSubmit={form.handleSubmit((values) => onSubmit(complete(values)))} className="flex flex-col gap-6">
      <fieldset className="grid gap-4 sm:grid-cols-2">
        <legend className="mb-2 text-base font-bold">{t("clients.form.identitySection")}</legend>
        <Field label={t("clients.fields.fullName")} required error={error("fullName")} className="sm:col-span-2">
          <Input autoFocus autoComplete="off" {...form.register("fullName")} />
        </Field>
        <Field label={t("clients.fields.internalNumber")} required hint={number_hint} error={error("internalNumber")}>
          <Input dir="ltr" autoComplete="off" {...form.register("internalNumber")} />
        </Field>
        <Field label={t("clients.fields.nationalId")} hint={t("clients.form.nationalIdHint")}>
          <Input dir="ltr" inputMode="numeric" autoComplete="off" {...form.register("nationalId")} />
        </Field>
      </fieldset>
      <fieldset className="grid gap-4 sm:grid-cols-2">
        <legend className="mb-2 text-base font-bold">{t("clients.form.contactSection")}</legend>
        <Field label={t("clients.fields.primaryPhone")}>
          <Input type="tel" dir="ltr" {...form.register("primaryPhone")} />
        </Field>
        <Field label={t("clients.fields.email")}>
          <Input type="email" dir="ltr" {...form.register("email")} />
        </Field>
        <Field label={t("clients.fields.address")} className="sm:col-span-2">
          <Input {...form.register("address")} />
        </Field>
        <Field label={t("clients.fields.notes")} className="sm:col-span-2">
          <Textarea rows={3} {...form.register("notes")} />
        </Field>
      </fieldset>
      <div className="flex flex-wrap gap-2">
        <Button type="submit" disabled={busy || isSubmitting}>
          {submitLabel}
        </Button>
        {onCancel && (
          <Button variant="outline" data-draft-cancel="" onClick={onCancel}>
            {t("clients.cancel")}
          </Button>
        )}
      </div>
    </GuardedForm>
  );
}

/** The next internal number over every client, archived ones included; none until listed. */
export function useSuggestedClientNumber(): string | undefined {
  const all = useClientList({ includeArchived: true });
  return all.data ? suggest_next_number(all.data.map((client) => client.internalNumber)) : undefined;
}

/**
 * The warning state of a client creation: the candidates of the refused
 * attempt and its values. Any edit of the form leaves it, so the values
 * confirmed are always the ones on screen.
 */
export function useDuplicateCheck(create: (values: ClientFormValues, confirm: boolean) => Promise<ClientDetail>) {
  const [warning, set_warning] = useState<{ candidates: ClientDuplicateCandidate[]; values: ClientFormValues } | null>(null);
  const [error, set_error] = useState<unknown>(null);
  const attempt = async (values: ClientFormValues, confirm: boolean) => {
    set_warning(null);
    set_error(null);
    try {
      return await create(values, confirm);
    } catch (failure) {
      if (parse_command_error(failure)?.code === "CLIENT_PROBABLE_DUPLICATE") set_warning({ candidates: duplicate_candidates(failure), values });
      else set_error(failure);
      throw failure;
    }
  };
  return {
    warning,
    error,
    submit: (values: ClientFormValues) => attempt(values, false),
    confirm: () => (warning ? attempt(warning.values, true) : Promise.reject(new Error("no warning"))),
    leave: () => set_warning(null),
    reset: () => {
      set_warning(null);
      set_error(null);
    },
  };
}

export function DuplicateWarning({ candidates, confirmLabel, pending, onConfirm, renderName }: {
  candidates: ClientDuplicateCandidate[];
  confirmLabel: string;
  pending: boolean;
  onConfirm: () => void;
  renderName?: (candidate: ClientDuplicateCandidate) => ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <Alert className="flex flex-col gap-2">
      <p>{t("clients.duplicateWarning")}</p>
      {candidates.length > 0 && (
        <ul className="list-disc ps-5">
          {candidates.map((candidate) => (
            <li key={candidate.id}>
              <bdi>{renderName ? renderName(candidate) : candidate.fullName}</bdi>
              {candidate.primaryPhone && (
                <>
                  {" — "}
                  <span className="ltr-isolate font-mono">{candidate.primaryPhone}</span>
                </>
              )}
            </li>
          ))}
        </ul>
      )}
      <div>
        <Button variant="outline" disabled={pending} onClick={onConfirm}>
          {confirmLabel}
        </Button>
      </div>
    </Alert>
  );
}

/** The state of one client creation: the write, the suggested number and the duplicate check. */
export function useClientCreation() {
  const create = useCreateClient();
  const suggested = useSuggestedClientNumber();
  const check = useDuplicateCheck((values, confirm) => create.mutateAsync({ ...values, confirmDuplicate: confirm }));
  return { create, suggested, check };
}

type ClientCreation = ReturnType<typeof useClientCreation>;

/** A new client's form with the duplicate warning and the failure over it. */
export function ClientCreationForm({ creation, confirmLabel, errorFallback, submitLabel, defaultValues, renderName, onCreated, onCancel }: {
  creation: ClientCreation;
  confirmLabel: string;
  errorFallback: string;
  submitLabel: string;
  defaultValues?: Partial<ClientFormInput>;
  renderName?: (candidate: ClientDuplicateCandidate) => ReactNode;
  onCreated: (client: ClientDetail) => void;
  onCancel: () => void;
}) {
  const { create, suggested, check } = creation;
  return (
    <>
      {check.warning && (
        <DuplicateWarning
          candidates={check.warning.candidates}
          confirmLabel={confirmLabel}
          pending={create.isPending}
          onConfirm={() => void check.confirm().then(onCreated, () => undefined)}
          renderName={renderName}
        />
      )}
      {check.error !== null && !check.warning && <Alert variant="destructive">{error_message_for(check.error, errorFallback)}</Alert>}
      <ClientForm
        defaultValues={defaultValues}
        suggestedNumber={suggested}
        busy={create.isPending}
        submitLabel={submitLabel}
        onSubmit={(values) => check.submit(values).then(onCreated)}
        onCancel={onCancel}
        onEdit={check.leave}
      />
    </>
  );
}

/**
 * Creates a client from inside another form. The caller gets the client as
 * saved, so it labels the new choice with the name the dialog stored, not the
 * text that was typed into the picker.
 */
export function ClientQuickCreateDialog({ open, onOpenChange, onCreated, initialName = "" }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated: (client: ClientDetail) => void;
  initialName?: string;
}) {
  const { t } = useTranslation();
  const creation = useClientCreation();
  const close = () => {
    creation.check.reset();
    onOpenChange(false);
  };
  const done = (client: ClientDetail) => {
    onCreated(client);
    close();
  };
  return (
    <FormDialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())} title={t("cases.form.addClientLink")}>
      <div className="flex flex-col gap-4">
        {open && (
          <ClientCreationForm
            creation={creation}
            confirmLabel={t("poa.createClientAnyway")}
            errorFallback={t("poa.clientSaveError")}
            submitLabel={t("poa.saveClientAndLink")}
            defaultValues={{ fullName: initialName }}
            onCreated={done}
            onCancel={close}
          />
        )}
      </div>
    </FormDialog>
  );
}
