// The case page's parties: its clients (with their capacities and powers of
// attorney) and its opponents, each editable while the case is not archived.

import { useMemo, useState, type ReactNode } from "react";
import { useForm } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import type { z } from "zod";
import { FormActions, NotesField } from "@/components/form-actions";
import { ConfirmDeleteDialog, useConfirmation } from "@/components/confirm-delete-dialog";
import { Field } from "@/components/field";
import { FormDialog } from "@/components/form-dialog";
import { GuardedForm } from "@/components/guarded-form";
import { RecordMultiPicker, type PickerItem } from "@/components/inputs/record-picker";
import { Alert } from "@/components/ui/alert";
import { Badge, badge_variants } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Input, Textarea } from "@/components/ui/input";
import { error_message_for } from "@/lib/commands/errors";
import type { CaseClientInput, CaseDetail, CaseOpponent, CaseOpponentFields } from "@/lib/commands/types";
import { opponent_schema } from "@/lib/forms/schemas";
import { useSetCaseClients } from "@/lib/records/cases";
import { useAddOpponent, useRemoveOpponent, useUpdateOpponent } from "./api/cases";
import { useClientList } from "@/lib/records/clients";
import { FieldSuggestions, SuggestionsField } from "@/lib/records/pickers";
import { power_of_attorney_reference } from "@/lib/records/powers-of-attorney";

function CardHeading({ title, action }: { title: string; action?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-2">
      <h2 className="text-lg font-bold">{title}</h2>
      {action}
    </div>
  );
}

export function CaseClientsPanel({ detail, archived }: { detail: CaseDetail; archived: boolean }) {
  const { t } = useTranslation();
  const [editing, set_editing] = useState(false);
  return (
    <Card className="flex flex-col gap-3">
      <CardHeading
        title={t("cases.clientsPanel.title")}
        action={
          !archived && (
            <Button variant="outline" size="sm" onClick={() => set_editing(true)}>
              {t("records.edit")}
            </Button>
          )
        }
      />
      <ul className="flex flex-col gap-2">
        {detail.clients.map((entry) => (
          <li key={entry.clientId} className="flex flex-wrap items-center justify-between gap-2 text-sm">
            <div>
              <Link to={`/clients/${entry.clientId}`} className="font-semibold hover:underline">
                {entry.fullName}
              </Link>
              <p className="text-muted-foreground">
                {entry.internalNumber} · {entry.legalCapacity ?? t("cases.clientsPanel.noCapacity")}
              </p>
            </div>
            {entry.powerOfAttorney ? (
              <Link to={`/powers-of-attorney/${entry.powerOfAttorney.id}`} className={badge_variants({ variant: "link" })}>
                {power_of_attorney_reference(t, entry.powerOfAttorney)}
                {entry.powerOfAttorney.archived && ` · ${t("records.archived")}`}
              </Link>
            ) : (
              <Badge variant="outline">{t("cases.clientsPanel.noPoa")}</Badge>
            )}
          </li>
        ))}
      </ul>
      <FormDialog open={editing} onOpenChange={set_editing} title={t("cases.clientsPanel.title")}>
        {editing && <CaseClientsEditor detail={detail} onDone={() => set_editing(false)} />}
      </FormDialog>
    </Card>
  );
}

interface EntryValue {
  clientId: string;
  legalCapacity: string;
  notes: string;
}

/** The entries after a new choice: kept entries keep their texts, returning clients get their stored ones, new ones start empty. */
export function entries_for_choice(chosen: readonly string[], current: readonly EntryValue[], detail: CaseDetail): EntryValue[] {
  return chosen.map((id) => {
    const kept = current.find((entry) => entry.clientId === id);
    if (kept) return kept;
    const stored = detail.clients.find((entry) => entry.clientId === id);
    return { clientId: id, legalCapacity: stored?.legalCapacity ?? "", notes: stored?.notes ?? "" };
  });
}

function CaseClientsEditor({ detail, onDone }: { detail: CaseDetail; onDone: () => void }) {
  const { t } = useTranslation();
  const clients = useClientList({ includeArchived: true });
  const save = useSetCaseClients();
  const [entries, set_entries] = useState<EntryValue[]>(() => entries_for_choice(detail.clients.map((entry) => entry.clientId), [], detail));
  const [refused, set_refused] = useState(false);
  // Made once per answer, so the picker folds the names once for all the typing.
  const items = useMemo<PickerItem[]>(
    () => [
      ...(clients.data ?? []).map((client) => ({ value: client.id, label: client.fullName, search: `${client.internalNumber} ${client.primaryPhone ?? ""}`, disabled: client.archivedAt !== null })),
      ...detail.clients.filter((entry) => !(clients.data ?? []).some((client) => client.id === entry.clientId)).map((entry) => ({ value: entry.clientId, label: entry.fullName, disabled: true })),
    ],
    [clients.data, detail.clients],
  );
  const name_of = (id: string) => clients.data?.find((client) => client.id === id)?.fullName ?? detail.clients.find((entry) => entry.clientId === id)?.fullName ?? id;
  const update = (id: string, field: "legalCapacity" | "notes", value: string) =>
    set_entries((current) => current.map((entry) => (entry.clientId === id ? { ...entry, [field]: value } : entry)));

  const submit = async () => {
    const ids = entries.map((entry) => entry.clientId);
    if (ids.length === 0 || new Set(ids).size !== ids.length) {
      set_refused(true);
      return;
    }
    set_refused(false);
    const list: CaseClientInput[] = entries.map((entry) => ({ clientId: entry.clientId, legalCapacity: entry.legalCapacity, notes: entry.notes }));
    await save.mutateAsync({ caseId: detail.id, clients: list });
    onDone();
  };

  return (
    <GuardedForm onSubmit={submit} extraValue={JSON.stringify(entries)} className="flex flex-col gap-4">
      <Field label={t("cases.fields.clients")} required error={refused ? t("cases.form.clientsRequired") : null}>
        <RecordMultiPicker
          name="clients"
          items={items}
          value={entries.map((entry) => entry.clientId)}
          loading={clients.isPending}
          error={clients.isError ? t("cases.form.clientsLoadError") : null}
          onChange={(event) => set_entries((current) => entries_for_choice(event.target.value, current, detail))}
        />
      </Field>
      {entries.map((entry) => (
        <fieldset key={entry.clientId} className="flex flex-col gap-3 rounded-lg border border-border p-3">
          <legend className="px-1 text-sm font-semibold">{name_of(entry.clientId)}</legend>
          <Field label={t("cases.clientsPanel.capacity")}>
            <FieldSuggestions kind="legalCapacity" name={`capacity-${entry.clientId}`} value={entry.legalCapacity} onChange={(event) => update(entry.clientId, "legalCapacity", event.target.value)} />
          </Field>
          <Field label={t("common.notes")}>
            <Textarea name={`notes-${entry.clientId}`} value={entry.notes} onChange={(event) => update(entry.clientId, "notes", event.target.value)} />
          </Field>
        </fieldset>
      ))}
      <FormActions submit={t("records.saveEdits")} busy={save.isPending} />
      {save.isError && <Alert variant="destructive">{error_message_for(save.error, t("records.saveRetry"))}</Alert>}
    </GuardedForm>
  );
}

type OpponentValues = z.input<typeof opponent_schema>;

/** What an opponent save sends: the trimmed name and every non-empty text. */
export function opponent_fields(values: OpponentValues): CaseOpponentFields {
  const fields: CaseOpponentFields = { fullName: values.fullName.trim() };
  for (const key of ["legalCapacity", "lawyerName", "phone", "address", "notes"] as const) {
    if (values[key] !== "") fields[key] = values[key];
  }
  return fields;
}

export function OpponentsPanel({ detail, archived }: { detail: CaseDetail; archived: boolean }) {
  const { t } = useTranslation();
  const add = useAddOpponent();
  const update = useUpdateOpponent(detail.id);
  const remove = useRemoveOpponent(detail.id);
  const [editing, set_editing] = useState<{ opponent?: CaseOpponent } | null>(null);
  const removing = useConfirmation<CaseOpponent>(remove);
  const saving = add.isPending || update.isPending;
  const open = (state: { opponent?: CaseOpponent }) => {
    add.reset();
    update.reset();
    set_editing(state);
  };
  return (
    <Card className="flex flex-col gap-3">
      <CardHeading
        title={t("cases.parties.title")}
        action={
          !archived && (
            <Button variant="outline" size="sm" onClick={() => open({})}>
              {t("cases.parties.add")}
            </Button>
          )
        }
      />
      {detail.opponents.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("cases.parties.empty")}</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {detail.opponents.map((opponent) => {
            const details = [opponent.legalCapacity, opponent.lawyerName && t("cases.parties.lawyerLine", { name: opponent.lawyerName })].filter(Boolean).join(" · ");
            return (
              <li key={opponent.id} className="flex flex-wrap items-center justify-between gap-2 text-sm">
                <div>
                  <p className="font-semibold">{opponent.fullName}</p>
                  <p className="text-muted-foreground">
                    {details || t("cases.parties.noDetails")}
                    {opponent.phone && (
                      <>
                        {" · "}
                        <span dir="ltr">{opponent.phone}</span>
                      </>
                    )}
                  </p>
                </div>
                {!archived && (
                  <div className="flex gap-2">
                    <Button variant="ghost" size="sm" onClick={() => open({ opponent })}>
                      {t("records.edit")}
                    </Button>
                    <Button variant="ghost" size="sm" onClick={() => removing.ask(opponent)}>
                      {t("documents.remove")}
                    </Button>
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {remove.isError && removing.target === null && <Alert variant="destructive">{t("cases.parties.removeError")}</Alert>}
      <FormDialog open={editing !== null} onOpenChange={(next) => !next && set_editing(null)} title={editing?.opponent ? t("cases.parties.editTitle") : t("cases.parties.add")}>
        {editing && (
          <div className="flex flex-col gap-4">
            <OpponentForm
              opponent={editing.opponent}
              busy={saving}
              onSave={async (fields) => {
                if (editing.opponent) await update.mutateAsync({ id: editing.opponent.id, ...fields });
                else await add.mutateAsync({ caseId: detail.id, ...fields });
                set_editing(null);
              }}
            />
            {(add.isError || update.isError) && <Alert variant="destructive">{t("cases.parties.saveError")}</Alert>}
          </div>
        )}
      </FormDialog>
      <ConfirmDeleteDialog
        target={removing.target?.id ?? null}
        onClose={removing.close}
        write={remove}
        title={t("cases.parties.removeTitle")}
        description={t("cases.parties.removeDescription")}
        failure={t("cases.parties.removeError")}
      />
    </Card>
  );
}

function OpponentForm({ opponent, busy, onSave }: { opponent?: CaseOpponent; busy: boolean; onSave: (fields: CaseOpponentFields) => Promise<void> }) {
  const { t } = useTranslation();
  const form = useForm<OpponentValues>({
    resolver: zodResolver(opponent_schema),
    defaultValues: {
      fullName: opponent?.fullName ?? "",
      legalCapacity: opponent?.legalCapacity ?? "",
      lawyerName: opponent?.lawyerName ?? "",
      phone: opponent?.phone ?? "",
      address: opponent?.address ?? "",
      notes: opponent?.notes ?? "",
    },
  });
  const { errors } = form.formState;
  return (
    <GuardedForm onSubmit={form.handleSubmit((values) => onSave(opponent_fields(values)))} control={form.control} className="flex flex-col gap-4">
      <Field label={t("cases.parties.name")} required error={errors.fullName && t("forms.required")}>
        <Input autoFocus {...form.register("fullName")} />
      </Field>
      <SuggestionsField control={form.control} name="legalCapacity" kind="legalCapacity" label={t("cases.parties.role")} />
      <Field label={t("cases.parties.lawyer")}>
        <Input {...form.register("lawyerName")} />
      </Field>
      <Field label={t("cases.parties.phone")}>
        <Input dir="ltr" type="tel" inputMode="tel" {...form.register("phone")} />
      </Field>
      <Field label={t("cases.parties.address")}>
        <Input {...form.register("address")} />
      </Field>
      <NotesField field={form.register("notes")} />
      <FormActions submit={t("cases.parties.save")} busy={busy} />
    </GuardedForm>
  );
}
