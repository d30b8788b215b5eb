// A client's file: contact details, cases, powers of attorney, and the
// account and documents, which have their own screens' frames here.

import { useState, type ReactNode } from "react";
import { Link, useParams } from "react-router";
import { useTranslation } from "react-i18next";
import { ConfirmArchiveDialog, useConfirmation } from "@/components/confirm-delete-dialog";
import { EditDialog } from "@/components/edit-dialog";
import { StatusActions } from "@/components/record-screens";
import { Fact, RecordHeader, RowsOrNone, SectionCard, SectionLoader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button, button_variants } from "@/components/ui/button";
import { CopyButton } from "@/components/ui/copy-button";
import { Icon } from "@/components/ui/icon";
import { Tab, Tabs, TabsList, TabsPanel } from "@/components/ui/tabs";
import type { CaseListItem, ClientDetail, PowerOfAttorneyListItem } from "@/lib/commands/types";
import { CaseStatusBadge, OfficialReference, useCaseList } from "@/lib/records/cases";
import { ClientForm, client_form_defaults } from "@/lib/records/client-form";
import { useUpdateClient } from "@/lib/records/clients";
import { useArchiveClient, useClient, useRestoreClient } from "./api/clients";
import { power_of_attorney_label, usePowerOfAttorneyList } from "@/lib/records/powers-of-attorney";

type TabName = "summary" | "cases" | "poas" | "account" | "attachments";

const link_class = "font-semibold text-primary underline-offset-4 hover:underline";

function CaseLine({ item, withoutOfficial }: { item: CaseListItem; withoutOfficial?: string }) {
  return (
    <li className="flex flex-wrap items-center gap-3 py-2">
      <Link to={`/cases/${encodeURIComponent(item.id)}`} className={link_class}>
        <span className="ltr-isolate">{item.internalNumber}</span>
      </Link>
      {item.officialNumber ? (
        <span className="text-sm text-muted-foreground">
          <OfficialReference number={item.officialNumber} year={item.officialYear} judicialYear={item.judicialYear} />
        </span>
      ) : (
        withoutOfficial && <span className="text-sm text-muted-foreground">{withoutOfficial}</span>
      )}
      <CaseStatusBadge status={item.status} archived={item.archivedAt !== null} />
    </li>
  );
}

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
  const cases = useCaseList({ clientId: id });
  const poas = usePowerOfAttorneyList({ clientId: id, includeArchived: true });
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
  const new_case = `/cases/new?client=${encodeURIComponent(record.id)}`;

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
          <SectionCard title={t("clients.detail.contactTitle")}>
            <dl className="grid gap-3 sm:grid-cols-2">
              <Fact label={t("clients.fields.internalNumber")} value={<span className="ltr-isolate font-mono">{record.internalNumber}</span>} />
              <Fact label={t("clients.fields.primaryPhone")} value={record.primaryPhone && <span className="ltr-isolate font-mono">{record.primaryPhone}</span>} />
              <Fact label={t("clients.fields.nationalId")} value={record.nationalId && <span className="ltr-isolate font-mono">{record.nationalId}</span>} />
              <Fact label={t("clients.fields.email")} value={record.email && <span className="ltr-isolate font-mono">{record.email}</span>} />
              <Fact label={t("clients.fields.address")} value={record.address} wide />
              {record.notes && <Fact label={t("clients.fields.notes")} value={<span className="whitespace-pre-line">{record.notes}</span>} wide />}
            </dl>
          </SectionCard>
          <SectionCard
            title={t("clients.detail.casesTitle")}
            actions={
              <Button variant="link" size="sm" onClick={() => set_tab("cases")}>
                {t("dashboard.viewAll")}
              </Button>
            }
          >
            <SectionLoader query={cases} section={t("clients.detail.casesTitle")}>
              {(list) => (
                <RowsOrNone items={list.slice(0, 4)} none={t("clients.detail.noCases")}>
                  {(item) => <CaseLine key={item.id} item={item} />}
                </RowsOrNone>
              )}
            </SectionLoader>
            <dl>
              <Fact label={t("clients.detail.poasCount")} value={poas.data?.length ?? 0} />
            </dl>
          </SectionCard>
        </TabsPanel>

        <TabsPanel value="cases">
          <SectionCard
            title={t("clients.detail.casesTitle")}
            actions={
              !archived && (
                <Link to={new_case} className={button_variants({ variant: "outline", size: "sm" })}>
                  {t("clients.detail.newCase")}
                </Link>
              )
            }
          >
            <SectionLoader query={cases} section={t("clients.detail.casesTitle")}>
              {(list) => (
                <RowsOrNone items={list} none={t("clients.detail.noCases")}>
                  {(item) => <CaseLine key={item.id} item={item} withoutOfficial={t("clients.detail.noOfficialNumber")} />}
                </RowsOrNone>
              )}
            </SectionLoader>
          </SectionCard>
        </TabsPanel>

        <TabsPanel value="poas">
          <SectionCard
            title={t("clients.detail.poasTitle")}
            actions={
              <Link to="/powers-of-attorney" className={button_variants({ variant: "link", size: "sm" })}>
                {t("clients.detail.managePoas")}
              </Link>
            }
          >
            <SectionLoader query={poas} section={t("clients.detail.poasTitle")}>
              {(list) => (
                <RowsOrNone items={list} none={t("clients.detail.noPoas")}>
                  {(item) => <PowerOfAttorneyLine key={item.id} item={item} />}
                </RowsOrNone>
              )}
            </SectionLoader>
          </SectionCard>
        </TabsPanel>

        <TabsPanel value="account">
          {slots.account?.(id)}
        </TabsPanel>
        <TabsPanel value="attachments">
          {slots.attachments?.(id)}
        </TabsPanel>
      </Tabs>

      <ClientEditDialog record={record} open={editing} onOpenChange={set_editing} />
      <ConfirmArchiveDialog target={confirming.target} onClose={confirming.close} write={archive} title={t("clients.detail.archiveTitle")} description={t("clients.detail.archiveDescription")} />
    </section>
  );
}

function PowerOfAttorneyLine({ item }: { item: PowerOfAttorneyListItem }) {
  const { t } = useTranslation();
  return (
    <li className="flex flex-wrap items-center gap-3 py-2">
      <Link to={`/powers-of-attorney/${encodeURIComponent(item.id)}`} className={link_class}>
        {power_of_attorney_label(t, item)}
      </Link>
      <span className="text-sm text-muted-foreground">
        {item.officialNumber ? <span className="ltr-isolate font-mono">{item.officialNumber}</span> : t("clients.detail.noOfficialNumber")}
      </span>
      {item.archivedAt && <Badge variant="secondary">{t("records.archived")}</Badge>}
    </li>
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
