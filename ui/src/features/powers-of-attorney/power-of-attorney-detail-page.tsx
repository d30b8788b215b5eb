// A power of attorney's file: its header (edit, archive or restore) over its
// tabs: data, clients, lawyers and the cases it covers (power-of-attorney-
// file-tabs), and the documents the routes hand in.

import { useState, type ReactNode } from "react";
import { useParams } from "react-router";
import { useTranslation } from "react-i18next";
import { ConfirmArchiveDialog, useConfirmation } from "@/components/confirm-delete-dialog";
import { EditDialog } from "@/components/edit-dialog";
import { StatusActions } from "@/components/record-screens";
import { RecordHeader, SectionCard } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Tab, Tabs, TabsList, TabsPanel } from "@/components/ui/tabs";
import type { PowerOfAttorneyDetail } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { isolate } from "@/lib/records/labels";
import { power_of_attorney_label, useSavePowerOfAttorney } from "@/lib/records/powers-of-attorney";
import { useArchivePowerOfAttorney, usePowerOfAttorney, useRestorePowerOfAttorney } from "./api/powers-of-attorney";
import { PowerOfAttorneyForm } from "./power-of-attorney-form";
import { ClientLines, PowerOfAttorneyCasesTab, PowerOfAttorneyLawyersTab, PowerOfAttorneySummaryTab } from "./power-of-attorney-file-tabs";

type TabName = "summary" | "clients" | "lawyers" | "cases" | "attachments";

/** What other parts of the application show on a power of attorney's file (handed in by the routes). */
export type PowerOfAttorneySlots = {
  attachments?: (powerOfAttorneyId: string) => ReactNode;
};

export function PowerOfAttorneyDetailPage({ slots = {} }: { slots?: PowerOfAttorneySlots }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const { id = "" } = useParams();
  const record = usePowerOfAttorney(id);
  const archive = useArchivePowerOfAttorney();
  const restore = useRestorePowerOfAttorney();
  const [tab, set_tab] = useState<TabName>("summary");
  const [editing, set_editing] = useState(false);
  const confirming = useConfirmation<string>(archive);

  if (record.isPending) return <p role="status">{t("records.loading")}</p>;
  if (record.isError) return <Alert variant="destructive">{t("records.loadError")}</Alert>;
  if (!record.data) return <p>{t("poa.notFound")}</p>;
  const poa: PowerOfAttorneyDetail = record.data;
  const archived = poa.archivedAt !== null;
  const reference = poa.officialNumber ? (poa.issueYear !== null ? t("cases.officialReference", { number: isolate(poa.officialNumber), year: poa.issueYear }) : t("cases.officialNumberOnly", { number: isolate(poa.officialNumber) })) : t("poa.noOfficialNumber");
  const meta = [reference, poa.notaryOffice, poa.clients.length > 0 ? format.list(poa.clients.map((client) => client.fullName)) : null].filter(Boolean).join(" · ");

  return (
    <section>
      {(restore.isError || (archive.isError && confirming.target === null)) && (
        <Alert variant="destructive" className="mb-4">
          {t("records.statusChangeError")}
        </Alert>
      )}
      <RecordHeader
        icon="poa"
        kicker={t("poa.kicker")}
        title={power_of_attorney_label(t, poa)}
        badges={archived && <Badge variant="secondary">{t("records.archived")}</Badge>}
        meta={meta}
        actions={
          <StatusActions
            archived={archived}
            restoring={restore.isPending}
            onEdit={() => set_editing(true)}
            onRestore={() => restore.mutate(poa.id)}
            onArchive={() => confirming.ask(poa.id)}
          />
        }
      />
      <Tabs value={tab} onValueChange={(value) => set_tab(value as TabName)}>
        <TabsList aria-label={t("poa.sectionsLabel")} className="mb-4 flex-wrap">
          <Tab value="summary">{t("poa.tabs.summary")}</Tab>
          <Tab value="clients">
            {t("poa.tabs.clients")} <span className="text-xs">({format.number(poa.clients.length)})</span>
          </Tab>
          <Tab value="lawyers">
            {t("poa.tabs.lawyers")} <span className="text-xs">({format.number(poa.lawyers.length)})</span>
          </Tab>
          <Tab value="cases">
            {t("poa.tabs.cases")} <span className="text-xs">({format.number(poa.caseIds.length)})</span>
          </Tab>
          <Tab value="attachments">{t("poa.tabs.documents")}</Tab>
        </TabsList>

        <TabsPanel value="summary" className="grid gap-4 lg:grid-cols-2">
          <PowerOfAttorneySummaryTab poa={poa} />
        </TabsPanel>

        <TabsPanel value="clients">
          <SectionCard title={t("poa.tabs.clients")}>
            <ClientLines poa={poa} />
          </SectionCard>
        </TabsPanel>

        <TabsPanel value="lawyers">
          <PowerOfAttorneyLawyersTab poa={poa} />
        </TabsPanel>

        <TabsPanel value="cases">
          <PowerOfAttorneyCasesTab poa={poa} />
        </TabsPanel>

        <TabsPanel value="attachments">{slots.attachments?.(id)}</TabsPanel>
      </Tabs>

      <PowerOfAttorneyEditDialog poa={poa} open={editing} onOpenChange={set_editing} />
      <ConfirmArchiveDialog target={confirming.target} onClose={confirming.close} write={archive} title={t("poa.archiveTitle")} description={t("poa.archiveDescription")} />
    </section>
  );
}

function PowerOfAttorneyEditDialog({ poa, open, onOpenChange }: { poa: PowerOfAttorneyDetail; open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation();
  const save = useSavePowerOfAttorney();
  return (
    <EditDialog open={open} onOpenChange={onOpenChange} title={t("poa.editTitle")} save={save} failure={t("poa.saveError")}>
      <PowerOfAttorneyForm
        detail={poa}
        busy={save.isPending}
        onSubmit={(input) => save.mutateAsync({ ...input, id: poa.id }).then(() => onOpenChange(false))}
        onCancel={() => onOpenChange(false)}
      />
    </EditDialog>
  );
}
