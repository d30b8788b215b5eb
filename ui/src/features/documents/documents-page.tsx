// The documents screen ("/attachments"): every document of the office with the
// record it belongs to, or the documents of one record named in the address
// ("case", "client", "powerOfAttorney"; "add=1" opens the add dialog once).

import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate, useSearchParams } from "react-router";
import { Field } from "@/components/field";
import { FormDialog } from "@/components/form-dialog";
import { GuardedForm } from "@/components/guarded-form";
import { RecordPicker, type PickerItem } from "@/components/inputs/record-picker";
import { PageHeader } from "@/components/page";
import { Button } from "@/components/ui/button";
import type { AttachmentListInput, CaseListItem, ClientListItem, PowerOfAttorneyListItem } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { useCaseLookup, useClientLookup, usePowerOfAttorneyLookup } from "./api/attachments";
import { AttachmentsPanel } from "./attachments-panel";

export function DocumentsPage() {
  const { t } = useTranslation();
  const [params, set_params] = useSearchParams();
  const [choosing, set_choosing] = useState(false);
  const filter: AttachmentListInput = {};
  const case_id = params.get("case");
  const client_id = params.get("client");
  const poa_id = params.get("powerOfAttorney");
  if (case_id !== null) filter.caseId = case_id;
  if (client_id !== null) filter.clientId = client_id;
  if (poa_id !== null) filter.powerOfAttorneyId = poa_id;
  const scoped = case_id !== null || client_id !== null || poa_id !== null;
  const add_requested = scoped && params.get("add") === "1";
  const panel_key = JSON.stringify(filter);
  // The request is taken once, for the record it named: the panel opens its
  // dialog, the address forgets it, and a reload does not open it again.
  const [add_for, set_add_for] = useState<string | null>(add_requested ? panel_key : null);
  if (add_requested && add_for !== panel_key) set_add_for(panel_key);
  if (!scoped && add_for !== null) set_add_for(null);
  useEffect(() => {
    if (!add_requested) return;
    const next = new URLSearchParams(params);
    next.delete("add");
    set_params(next, { replace: true });
  }, [add_requested, params, set_params]);

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        kicker={t("nav.groups.records")}
        title={scoped ? t("documents.pageScoped") : t("documents.pageAll")}
        description={scoped ? t("documents.pageScopedHint") : t("documents.pageAllHint")}
        actions={!scoped && <Button onClick={() => set_choosing(true)}>{t("documents.add")}</Button>}
      />
      <AttachmentsPanel
        key={panel_key}
        owner={filter}
        title={scoped ? t("documents.panelScoped") : t("documents.panelAll")}
        allowAdd={scoped}
        startAdding={add_for === panel_key}
        showOwner={!scoped}
      />
      {choosing && <ChooseDocumentOwnerDialog open={choosing} onOpenChange={set_choosing} />}
    </div>
  );
}

type OwnerKind = "case" | "client" | "powerOfAttorney";
const OWNER_KINDS: OwnerKind[] = ["case", "client", "powerOfAttorney"];

/** Where a new document will be kept, chosen before the add dialog opens. */
export function ChooseDocumentOwnerDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const navigate = useNavigate();
  const [kind, set_kind] = useState<OwnerKind>("case");
  const [chosen, set_chosen] = useState("");
  const cases = useCaseLookup(false, kind === "case");
  const clients = useClientLookup(false, kind === "client");
  const powers = usePowerOfAttorneyLookup(kind === "powerOfAttorney");

  // Made once per answer, so the picker folds the labels once for all the typing.
  const items = useMemo<PickerItem[]>(
    () =>
      kind === "case"
        ? (cases.data ?? []).map((item: CaseListItem) => ({
            value: item.id,
            label: item.clientNames.length > 0 ? `${item.internalNumber} — ${format.list(item.clientNames)}` : item.internalNumber,
            search: [item.officialNumber, item.courtName].filter(Boolean).join(" "),
            disabled: item.archivedAt !== null,
          }))
        : kind === "client"
          ? (clients.data ?? []).map((item: ClientListItem) => ({
              value: item.id,
              label: item.fullName,
              search: [item.internalNumber, item.primaryPhone].filter(Boolean).join(" "),
            }))
          : (powers.data ?? []).map((item: PowerOfAttorneyListItem) => {
              const own = [item.internalSequence, item.officialNumber].filter(Boolean).join(" ");
              return {
                value: item.id,
                label: item.clientNames.length > 0 ? `${own} · ${format.list(item.clientNames)}` : own,
                search: [item.internalSequence, item.officialNumber].filter(Boolean).join(" "),
                disabled: item.archivedAt !== null,
              };
            }),
    [kind, cases.data, clients.data, powers.data, format],
  );
  const loading = kind === "case" ? cases.isPending : kind === "client" ? clients.isPending : powers.isPending;

  const submit = () => {
    if (chosen === "") return;
    onOpenChange(false);
    void navigate(`/attachments?${kind}=${encodeURIComponent(chosen)}&add=1`);
  };

  return (
    <FormDialog open={open} onOpenChange={onOpenChange} title={t("documents.chooseOwnerTitle")} size="md">
      <GuardedForm onSubmit={submit} extraValue={`${kind}:${chosen}`} className="flex flex-col gap-4">
        <p className="text-sm text-muted-foreground">{t("documents.chooseOwnerHint")}</p>
        <div role="group" aria-label={t("documents.chooseOwnerKind")} className="flex flex-wrap gap-2">
          {OWNER_KINDS.map((each) => (
            <Button
              key={each}
              variant={each === kind ? "default" : "outline"}
              aria-pressed={each === kind}
              onClick={() => {
                set_kind(each);
                set_chosen("");
              }}
            >
              {t(`documents.ownerKinds.${each}`)}
            </Button>
          ))}
        </div>
        <Field label={t(`documents.ownerKinds.${kind}`)} required>
          <RecordPicker
            key={kind}
            name="owner"
            items={items}
            value={chosen}
            onChange={(event) => set_chosen(event.target.value)}
            required
            loading={loading}
            placeholder={t("documents.chooseOwnerPlaceholder")}
            emptyText={t("documents.chooseOwnerEmpty")}
          />
        </Field>
        <div className="flex justify-end gap-2">
          <Button type="submit" disabled={chosen === ""}>
            {t("documents.chooseOwnerContinue")}
          </Button>
          <Button variant="secondary" data-draft-cancel>
            {t("common.cancel")}
          </Button>
        </div>
      </GuardedForm>
    </FormDialog>
  );
}
