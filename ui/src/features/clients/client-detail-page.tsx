// A client's file: its header (a new case, edit, archive or restore, and the
// permanent deletion of an archived client) over its tabs: contact details,
// cases, powers of attorney (client-file-tabs), and the account and the
// documents the routes hand in.

import { useState, type ReactNode } from "react";
import { Link, useParams } from "react-router";
import { useTranslation } from "react-i18next";
import { ConfirmArchiveDialog, useConfirmation } from "@/components/confirm-delete-dialog";
import { EditDialog } from "@/components/edit-dialog";
import { StatusActions } from "@/components/record-screens";
import { RecordHeader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { button_variants } from "@/components/ui/button";
import { CopyButton } from "@/components/ui/copy-button";
import { Icon } from "@/components/ui/icon";
import { Tab, Tabs, TabsList, TabsPanel } from "@/components/ui/tabs";
import type { ClientDetail } from "@/lib/commands/types";
import { ClientForm, client_form_defaults } from "@/lib/records/client-form";
import { useUpdateClient } from "@/lib/records/clients";
import { useArchiveClient, useClient, useClientCases, useClientPowersOfAttorney, useRestoreClient } from "./api/clients";
import { ClientCasesTab, ClientPowersOfAttorneyTab, ClientSummaryTab, new_case_path } from "./client-file-tabs";

type TabName = "summary" | "cases" | "poas" | "account" | "attachments";

/** What other parts of the application show on a client's file (handed in by the routes). */
export type ClientSlots = {
  account?: (clientId: string) => ReactNode;
  attachments?: (clientId: string) => ReactNode;
  deletion?: (clientId: string) => ReactNode;
};

export function ClientDetailPage({ slots = {} }: { slots?: ClientSlots }) {
  const { t } = useTranslation();
  const { id = "" } = useParams();
  const client = useClient(id);
  const cases = useClientCases(id);
  const poas = useClientPowersOfAttorney(id);
  const archive = useArchiveClient();
  const restore = useRestoreClient();
  const [tab, set_tab] = useState<TabName>("summary");
  const [editing, set_editing] = useState(false);
  const confirming = useConfirmation<string>(archive);

  if (client.isPending) return <p role="status">{t("records.loading")}</p>;
  if (client.isError) return <Alert variant="destructive">{t("records.loadError")}</Alert>;
  if (!client.data) return <p>{t("clients.detail.notFound")}</p>;
  const record: ClientDetail = client.data;
  const archived = record.archivedAt !== null;
  const status_failed = restore.isError || (archive.isError && confirming.target === null);
  const new_case = new_case_path(record.id);

  return (
    <section>
      {status_failed && (
        <Alert variant="destructive" className="mb-4">
          {t("records.statusChangeError")}
        </Alert>
      )}
      <RecordHeader
        initial={record.fullName.trim().slice(0, 1)}
        kicker={t("clients.detail.kicker")}
        title={<bdi>{record.fullName}</bdi>}
        badges={archived && <Badge variant="secondary">{t("clients.archivedBadge")}</Badge>}
        meta={
          <span className="inline-flex flex-wrap items-center gap-2">
            <span className="ltr-isolate font-mono">{record.internalNumber}</span>
            {record.primaryPhone && (
              <>
                <span aria-hidden="true">·</span>
                <span className="ltr-isolate font-mono">{record.primaryPhone}</span>
                <CopyButton text={record.primaryPhone} label={t("clients.copyPhone")} />
              </>
            )}
          </span>
        }
        actions={
          <>
            {!archived && (
              <Link to={new_case} className={button_variants({ variant: "outline" })}>
                <Icon name="plus" size={18} />
                {t("clients.detail.newCase")}
              </Link>
            )}
            {archived && slots.deletion?.(record.id)}
            <StatusActions
              archived={archived}
              restoring={restore.isPending}
              onEdit={() => set_editing(true)}
              onRestore={() => restore.mutate(record.id)}
              onArchive={() => confirming.ask(record.id)}
            />
          </>
        }
      />

      <Tabs value={tab} onValueChange={(value) => set_tab(value as TabName)}>
        <TabsList aria-label={t("clients.detail.sectionsLabel")} className="mb-4 flex-wrap">
          <Tab value="summary">{t("clients.detail.tabs.summary")}</Tab>
          <Tab value="cases">
            {t("clients.detail.tabs.cases")} {cases.data && <span className="text-xs">({cases.data.length})</span>}
          </Tab>
          <Tab value="poas">
            {t("clients.detail.tabs.poas")} {poas.data && <span className="text-xs">({poas.data.length})</span>}
          </Tab>
          <Tab value="account">{t("clients.detail.tabs.account")}</Tab>
          <Tab value="attachments">{t("clients.detail.tabs.attachments")}</Tab>
        </TabsList>

        <TabsPanel value="summary" className="grid gap-4 lg:grid-cols-2">
          <ClientSummaryTab record={record} onShowCases={() => set_tab("cases")} />
        </TabsPanel>

        <TabsPanel value="cases">
          <ClientCasesTab clientId={record.id} archived={archived} />
        </TabsPanel>

        <TabsPanel value="poas">
          <ClientPowersOfAttorneyTab clientId={record.id} />
        </TabsPanel>

        <TabsPanel value="account">{slots.account?.(id)}</TabsPanel>
        <TabsPanel value="attachments">{slots.attachments?.(id)}</TabsPanel>
      </Tabs>

      <ClientEditDialog record={record} open={editing} onOpenChange={set_editing} />
      <ConfirmArchiveDialog target={confirming.target} onClose={confirming.close} write={archive} title={t("clients.detail.archiveTitle")} description={t("clients.detail.archiveDescription")} />
    </section>
  );
}


function ClientEditDialog({ record, open, onOpenChange }: { record: ClientDetail; open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation();
  const update = useUpdateClient();
  return (
    <EditDialog open={open} onOpenChange={onOpenChange} title={t("clients.detail.editTitle")} save={update} failure={t("records.saveRetry")} failureAbove>
      <ClientForm
        defaultValues={client_form_defaults(record)}
        busy={update.isPending}
        submitLabel={t("records.saveEdits")}
        onSubmit={(values) => update.mutateAsync({ id: record.id, ...values }).then(() => onOpenChange(false))}
        onCancel={() => onOpenChange(false)}
      />
    </EditDialog>
  );
}
