// The case register: search, status filter, archived cases on request, in
// the back end's order (active first, then by number) until a column header
// is clicked, 25 rows a page.

import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { DataTable } from "@/components/data-table";
import { PageHeader } from "@/components/page";
import { ListStates, ListToolbar } from "@/components/record-screens";
import { button_variants } from "@/components/ui/button";
import { Select } from "@/components/ui/input";
import type { CaseListItem, CaseStatus } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { CaseStatusBadge, OfficialReference, useCaseList } from "@/lib/records/cases";
import { CASE_STATUSES } from "./case-form";

function NewCaseLink() {
  const { t } = useTranslation();
  return (
    <Link to="/cases/new" className={button_variants()}>
      {t("cases.newButton")}
    </Link>
  );
}

const Muted = () => <span className="text-muted-foreground">—</span>;

export function CaseListPage() {
  const { t } = useTranslation();
  const [query, set_query] = useState("");
  const [status, set_status] = useState<CaseStatus | "">("");
  const [archived, set_archived] = useState(false);
  const list = useCaseList({ ...(query === "" ? {} : { query }), ...(status === "" ? {} : { status }), includeArchived: archived });
  const filtering = query.trim() !== "" || status !== "";

  return (
    <section>
      <PageHeader kicker={t("cases.kicker")} title={t("cases.title")} description={t("cases.description")} actions={<NewCaseLink />} />
      <ListToolbar
        searchLabel={t("cases.searchPlaceholder")}
        query={query}
        onQuery={set_query}
        archivedLabel={t("cases.showArchived")}
        archived={archived}
        onArchived={set_archived}
      >
        <Select className="w-auto" aria-label={t("cases.statusFilter")} value={status} onChange={(event) => set_status(event.target.value as CaseStatus | "")}>
          <option value="">{t("cases.allStatuses")}</option>
          {CASE_STATUSES.map((value) => (
            <option key={value} value={value}>
              {t(`cases.status.${value}`)}
            </option>
          ))}
        </Select>
      </ListToolbar>
      <ListStates
        query={list}
        loadingLabel={t("cases.loading")}
        errorText={t("app.loadError")}
        filtering={filtering}
        empty={{ title: t("cases.empty"), hint: t("cases.emptyHint"), action: <NewCaseLink /> }}
        noResults={{ title: t("cases.noResults"), hint: t("cases.noResultsHint") }}
      >
        {(rows) => <CaseTable cases={rows} />}
      </ListStates>
    </section>
  );
}

function CaseTable({ cases }: { cases: CaseListItem[] }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const format = useFormatters();
  const today = today_iso();
  return (
    <DataTable>
      <caption>{t("cases.tableCaption")}</caption>
      <thead>
        <tr>
          <th>{t("cases.columns.number")}</th>
          <th>{t("cases.columns.official")}</th>
          <th>{t("cases.columns.client")}</th>
          <th>{t("cases.columns.court")}</th>
          <th>{t("cases.columns.nextHearing")}</th>
          <th>{t("cases.columns.status")}</th>
        </tr>
      </thead>
      <tbody>
        {cases.map((item) => {
          const overdue = item.nextHearingDate !== null && item.nextHearingDate < today;
          const path = `/cases/${encodeURIComponent(item.id)}`;
          return (
            <tr key={item.id} className="clickable-row" onClick={() => void navigate(path)}>
              <td>
                <Link to={path} className="font-semibold text-primary underline-offset-4 hover:underline">
                  <span className="ltr-isolate">{item.internalNumber}</span>
                </Link>
              </td>
              <td>{item.officialNumber ? <OfficialReference number={item.officialNumber} year={item.officialYear} judicialYear={item.judicialYear} /> : <Muted />}</td>
              <td>{item.clientNames.length > 0 ? format.list(item.clientNames) : <Muted />}</td>
              <td>{item.courtName ?? <Muted />}</td>
              <td className={overdue ? "pending-decision" : undefined}>
                {item.nextHearingDate ? (
                  <>
                    <span className="ltr-isolate">{format.date(item.nextHearingDate)}</span>
                    {overdue && <small className="ms-2 text-xs text-muted-foreground">{t("cases.pendingDecision")}</small>}
                  </>
                ) : (
                  <Muted />
                )}
              </td>
              <td>
                <CaseStatusBadge status={item.status} archived={item.archivedAt !== null} />
              </td>
            </tr>
          );
        })}
      </tbody>
    </DataTable>
  );
}
