// The tabs of a client's file: the contact details with the first cases, the
// cases and the powers of attorney. Each reads its lists (the keys the page's
// tab counts share, so one read serves both).

import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { Fact, RowsOrNone, SectionCard, SectionLoader } from "@/components/page";
import { Badge } from "@/components/ui/badge";
import { Button, button_variants } from "@/components/ui/button";
import type { CaseListItem, ClientDetail, Id, PowerOfAttorneyListItem } from "@/lib/commands/types";
import { CaseStatusBadge, OfficialReference } from "@/lib/records/cases";
import { power_of_attorney_label } from "@/lib/records/powers-of-attorney";
import { useClientCases, useClientPowersOfAttorney } from "./api/clients";

const link_class = "font-semibold text-primary underline-offset-4 hover:underline";

export const new_case_path = (client_id: Id) => `/cases/new?client=${encodeURIComponent(client_id)}`;

export function ClientSummaryTab({ record, onShowCases }: { record: ClientDetail; onShowCases: () => void }) {
  const { t } = useTranslation();
  const cases = useClientCases(record.id);
  const poas = useClientPowersOfAttorney(record.id);
  return (
    <>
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
          <Button variant="link" size="sm" onClick={onShowCases}>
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
    </>
  );
}

export function ClientCasesTab({ clientId, archived }: { clientId: Id; archived: boolean }) {
  const { t } = useTranslation();
  const cases = useClientCases(clientId);
  const new_case = new_case_path(clientId);
  return (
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
  );
}

export function ClientPowersOfAttorneyTab({ clientId }: { clientId: Id }) {
  const { t } = useTranslation();
  const poas = useClientPowersOfAttorney(clientId);
  return (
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
  );
}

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
