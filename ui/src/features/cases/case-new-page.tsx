// A new case: its clients chosen or created on the spot, the next file
// number suggested, then the case fields.

import { useEffect, useMemo, useRef, useState } from "react";
import { useForm, useWatch, type Control, type UseFormRegister } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useNavigate, useSearchParams } from "react-router";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { ControlledMultiPicker } from "@/components/inputs/controlled";
import type { PickerItem } from "@/components/inputs/record-picker";
import { EmptyState, PageHeader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { error_message_for } from "@/lib/commands/errors";
import type { ClientDetail } from "@/lib/commands/types";
import { useCaseList, useCreateCase } from "@/lib/records/cases";
import { ClientQuickCreateDialog } from "@/lib/records/client-form";
import { client_picker_item, useClientList } from "@/lib/records/clients";
import { suggest_next_number } from "@/lib/records/numbers";
import { CaseFields, CaseFormActions, EMPTY_CASE_FORM, case_input, new_case_form_schema, type CaseFormInput, type CaseFormValues } from "./case-form";

type NewCaseInput = CaseFormInput & { clientIds: string[] };

export function CaseNewPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const preselected = params.get("client");
  const clients = useClientList({ includeArchived: false });
  const all_cases = useCaseList({ includeArchived: true });
  const create = useCreateCase();
  const suggestion = all_cases.data ? suggest_next_number(all_cases.data.map((item) => item.internalNumber)) : undefined;
  const busy = create.isPending || clients.isPending || clients.isError;

  return (
    <section className="max-w-4xl">
      <PageHeader kicker={t("cases.editorKicker")} title={t("cases.newTitle")} description={t("cases.editorDescription")} />
      {clients.isPending && <p role="status" className="mb-4 text-sm text-muted-foreground">{t("cases.form.loadingClients")}</p>}
      {clients.isError && <Alert variant="destructive" className="mb-4">{t("cases.form.clientsLoadError")}</Alert>}
      <NewCaseForm
        clients={clients.data}
        clientsSettled={clients.data !== undefined && !clients.isFetching}
        preselected={preselected}
        suggestion={suggestion}
        busy={busy}
        error={create.isError ? error_message_for(create.error, t("app.defaultError")) : null}
        onSubmit={async (values) => {
          const detail = await create.mutateAsync({ ...case_input(values), clients: values.clientIds.map((clientId) => ({ clientId })) });
          void navigate(detail.id ? `/cases/${encodeURIComponent(detail.id)}` : "/cases");
        }}
        onCancel={() => void navigate("/cases")}
      />
    </section>
  );
}

function NewCaseForm({ clients, clientsSettled, preselected, suggestion, busy, error, onSubmit, onCancel }: {
  clients: Array<Parameters<typeof client_picker_item>[0]> | undefined;
  /** The list is the back end's answer for now, not a cached one being asked again. */
  clientsSettled: boolean;
  preselected: string | null;
  suggestion: string | undefined;
  busy: boolean;
  error: string | null;
  onSubmit: (values: CaseFormValues & { clientIds: string[] }) => Promise<unknown>;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const form = useForm<NewCaseInput, unknown, CaseFormValues & { clientIds: string[] }>({
    resolver: zodResolver(new_case_form_schema) as never,
    defaultValues: { ...EMPTY_CASE_FORM, clientIds: preselected ? [preselected] : [] },
  });
  const number = useWatch({ control: form.control, name: "internalNumber" });

  useEffect(() => {
    if (suggestion && form.getValues("internalNumber") === "") form.setValue("internalNumber", suggestion);
  }, [suggestion, form]);

  // The client the address names is chosen, and follows the address while
  // the page stays open (the clients chosen by hand stay).
  const named = useRef(preselected);
  const checked = useRef<string | null>(null);
  useEffect(() => {
    if (preselected === named.current) return;
    const chosen = form.getValues("clientIds").filter((id) => id !== named.current);
    named.current = preselected;
    checked.current = null;
    form.setValue("clientIds", preselected && !chosen.includes(preselected) ? [...chosen, preselected] : chosen);
  }, [preselected, form]);

  // A named client that is not listed (archived, or gone) is dropped, once
  // the list is the back end's answer: a list cached before that client was
  // created, still being asked again, does not hold it yet.
  useEffect(() => {
    const id = named.current;
    if (!id || checked.current === id || !clientsSettled || !clients || clients.length === 0) return;
    checked.current = id;
    if (clients.some((client) => client.id === id)) return;
    form.setValue("clientIds", form.getValues("clientIds").filter((chosen) => chosen !== id));
  }, [clients, clientsSettled, preselected, form]);

  const [created, set_created] = useState<PickerItem[]>([]);
  const items = useMemo(() => [...(clients ?? []).map(client_picker_item), ...created], [clients, created]);
  const [creating, set_creating] = useState<string | null>(null);
  const add_created = (client: ClientDetail) => {
    // Labelled with the name that was saved, which the dialog may have changed.
    set_created((list) => [...list, { value: client.id, label: client.fullName }]);
    const chosen = form.getValues("clientIds");
    if (!chosen.includes(client.id)) form.setValue("clientIds", [...chosen, client.id], { shouldDirty: true, shouldValidate: form.formState.isSubmitted });
  };

  const hint = suggestion && number === suggestion ? t("forms.suggestedNumber") : t("cases.form.internalNumberHint");
  const clients_error = form.formState.errors.clientIds ? t("cases.form.clientsRequired") : null;

  return (
    <>
      <GuardedForm control={form.control as unknown as Control<NewCaseInput>} onSubmit={form.handleSubmit(onSubmit)} className="flex flex-col gap-6">
        <fieldset className="flex flex-col gap-3">
          <legend className="mb-2 text-base font-bold">{t("cases.fields.clients")}</legend>
          <p className="text-sm text-muted-foreground">{t("cases.form.clientsHint")}</p>
          {clients && clients.length === 0 && created.length === 0 && <EmptyState className="py-4" title={t("cases.form.noClientsTitle")} />}
          <Field label={t("cases.fields.clients")} required error={clients_error}>
            <ControlledMultiPicker
              control={form.control}
              name="clientIds"
              items={items}
              loading={clients === undefined}
              placeholder={t("cases.form.clientSearch")}
              onCreate={(text) => set_creating(text)}
            />
          </Field>
        </fieldset>
        <CaseFields
          register={form.register as unknown as UseFormRegister<CaseFormInput>}
          control={form.control as unknown as Control<CaseFormInput, unknown, CaseFormValues>}
          errors={form.formState.errors}
          autoFocus={false}
          numberHint={hint}
        />
        {error && <Alert variant="destructive">{error}</Alert>}
        <CaseFormActions submitLabel={t("cases.save")} disabled={busy || form.formState.isSubmitting} onCancel={onCancel} />
      </GuardedForm>
      <ClientQuickCreateDialog
        open={creating !== null}
        initialName={creating ?? ""}
        onOpenChange={(open) => !open && set_creating(null)}
        onCreated={add_created}
      />
    </>
  );
}
