// The tabs of a power of attorney's file: its data with its clients, its
// lawyers, and the cases it covers (the case list read when that tab opens).

import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { Fact, RowsOrNone, SectionCard, SectionLoader } from "@/components/page";
import type { PowerOfAttorneyDetail } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { CaseStatusBadge, useCaseList } from "@/lib/records/cases";

const link_class = "font-semibold text-primary underline-offset-4 hover:underline";

export function PowerOfAttorneySummaryTab({ poa }: { poa: PowerOfAttorneyDetail }) {
  const { t } = useTranslation();
  const format = useFormatters();
  return (
    <>
      <SectionCard title={t("poa.dataTitle")}>
        <dl className="grid gap-3 sm:grid-cols-2">
          <Fact label={t("poa.fields.officialNumber")} value={poa.officialNumber && <span className="ltr-isolate font-mono">{poa.officialNumber}</span>} />
          <Fact label={t("poa.fields.issueYear")} value={poa.issueYear} />
          <Fact label={t("poa.fields.issueDate")} value={poa.issueDate && <span className="ltr-isolate">{format.date(poa.issueDate)}</span>} />
          <Fact label={t("poa.fields.notaryOffice")} value={poa.notaryOffice} />
          {poa.notes && <Fact label={t("common.notes")} value={<span className="whitespace-pre-line">{poa.notes}</span>} wide />}
        </dl>
      </SectionCard>
      <SectionCard title={t("poa.clientsTitle")}>
        <ClientLines poa={poa} />
        <dl className="grid gap-3 sm:grid-cols-2">
          <Fact label={t("poa.lawyersTitle")} value={format.number(poa.lawyers.length)} />
          <Fact label={t("poa.linkedCases")} value={format.number(poa.caseIds.length)} />
        </dl>
      </SectionCard>
    </>
  );
}

export function PowerOfAttorneyLawyersTab({ poa }: { poa: PowerOfAttorneyDetail }) {
  const { t } = useTranslation();
  return (
    <SectionCard title={t("poa.lawyersTitle")}>
      <RowsOrNone items={poa.lawyers} none={t("poa.noLawyers")}>
        {(lawyer) => (
          <li key={lawyer.id} className="py-2 text-sm">
            <strong>{lawyer.fullName}</strong> — {lawyer.barNumber ? <span className="ltr-isolate font-mono">{lawyer.barNumber}</span> : t("poa.noBarNumber")}
            {lawyer.notes && ` · ${lawyer.notes}`}
          </li>
        )}
      </RowsOrNone>
    </SectionCard>
  );
}

export function PowerOfAttorneyCasesTab({ poa }: { poa: PowerOfAttorneyDetail }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const cases = useCaseList({ includeArchived: true });
  return (
    <SectionCard title={t("poa.linkedCasesTitle")}>
      {poa.caseIds.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("poa.noCases")}</p>
      ) : (
        <SectionLoader query={cases} section={t("poa.linkedCasesTitle")}>
          {(list) => (
            <ul className="flex flex-col divide-y divide-border">
              {poa.caseIds.map((case_id) => {
                const found = list.find((item) => item.id === case_id);
                const line = found ? [found.courtName, found.clientNames.length > 0 ? format.list(found.clientNames) : null].filter(Boolean).join(" · ") : "";
                return (
                  <li key={case_id} className="flex flex-wrap items-center gap-3 py-2 text-sm">
                    <Link to={`/cases/${encodeURIComponent(case_id)}`} className={link_class}>
                      {found ? <span className="ltr-isolate">{found.internalNumber}</span> : t("poa.openCase")}
                    </Link>
                    {line && <span className="text-muted-foreground">{line}</span>}
                    {found && <CaseStatusBadge status={found.status} archived={found.archivedAt !== null} />}
                  </li>
                );
              })}
            </ul>
          )}
        </SectionLoader>
      )}
    </SectionCard>
  );
}

export function ClientLines({ poa }: { poa: PowerOfAttorneyDetail }) {
  return (
    <ul className="flex flex-col divide-y divide-border">
      {poa.clients.map((client) => (
        <li key={client.id} className="flex flex-wrap items-center gap-3 py-2 text-sm">
          <Link to={`/clients/${encodeURIComponent(client.id)}`} className={link_class}>
            <bdi>{client.fullName}</bdi>
          </Link>
          <span className="ltr-isolate font-mono text-muted-foreground">{client.internalNumber}</span>
        </li>
      ))}
    </ul>
  );
}
