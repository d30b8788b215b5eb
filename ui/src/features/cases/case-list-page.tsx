// The case register: search, status filter, archived cases on request, in
// the back end's order (active first, then by number) until a column header
// is clicked, 25 rows a page.

import { useMemo, useState } from "react";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { CodeSelect } from "@/components/code-lists";
import { RecordTable, type TableColumn } from "@/components/data-table";
import { RegisterScreen, useRegisterFilters } from "@/components/record-screens";
import { CASE_STATUSES } from "@/lib/commands/contract.generated";
import type { CaseListItem, CaseStatus } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { case_status_text, CaseStatusBadge, official_reference_text, useCaseList } from "@/lib/records/cases";

const DASH = "—";
const Muted = () => <span className="text-muted-foreground">{DASH}</span>;
const case_path = (item: CaseListItem) => `/cases/${encodeURIComponent(item.id)}`;

export function CaseListPage() {
  const { t } = useTranslation();
  const filters = useRegisterFilters();
  const [status, set_status] = useState<CaseStatus | "">("");
  const list = useCaseList({ ...filters.input, ...(status === "" ? {} : { status }) });

  return (
    <RegisterScreen
      texts="cases"
      errorText={t("app.loadError")}
      add={{ to: "/cases/new", label: t("cases.newButton") }}
      filters={filters}
      filtering={filters.query.trim() !== "" || status !== ""}
      list={list}
      toolbar={
        <CodeSelect
          codes={CASE_STATUSES}
          texts="cases.status"
          empty={t("cases.allStatuses")}
          className="w-auto"
          aria-label={t("cases.statusFilter")}
          value={status}
          onChange={(event) => set_status(event.target.value as CaseStatus | "")}
        />
      }
    >
      {(rows) => <CaseTable cases={rows} />}
    </RegisterScreen>
  );
}

function CaseTable({ cases }: { cases: CaseListItem[] }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const today = today_iso();
  const columns = useMemo<TableColumn<CaseListItem>[]>(() => {
    const overdue = (item: CaseListItem) => item.nextHearingDate !== null && item.nextHearingDate < today;
    const official = (item: CaseListItem) =>
      item.officialNumber ? official_reference_text(t, item.officialNumber, item.officialYear, item.judicialYear) : DASH;
    const clients = (item: CaseListItem) => (item.clientNames.length > 0 ? format.list(item.clientNames) : DASH);
    return [
      {
        header: t("cases.columns.number"),
        text: (item) => item.internalNumber,
        cell: (item) => (
          <Link to={case_path(item)} className="font-semibold text-primary underline-offset-4 hover:underline">
            <span className="ltr-isolate">{item.internalNumber}</span>
          </Link>
        ),
      },
      { header: t("cases.columns.official"), text: official, cell: (item) => (item.officialNumber ? official(item) : <Muted />) },
      { header: t("cases.columns.client"), text: clients, cell: (item) => (item.clientNames.length > 0 ? clients(item) : <Muted />) },
      { header: t("cases.columns.court"), text: (item) => item.courtName ?? DASH, cell: (item) => item.courtName ?? <Muted /> },
      {
        header: t("cases.columns.nextHearing"),
        text: (item) =>
          item.nextHearingDate ? [format.date(item.nextHearingDate), ...(overdue(item) ? [t("cases.pendingDecision")] : [])].join(" ") : DASH,
        cell: (item) =>
          item.nextHearingDate ? (
            <>
              <span className="ltr-isolate">{format.date(item.nextHearingDate)}</span>
              {overdue(item) && <small className="ms-2 text-xs text-muted-foreground">{t("cases.pendingDecision")}</small>}
            </>
          ) : (
            <Muted />
          ),
        className: (item) => (overdue(item) ? "pending-decision" : undefined),
      },
      {
        header: t("cases.columns.status"),
        text: (item) => case_status_text(t, item.status, item.archivedAt !== null),
        cell: (item) => <CaseStatusBadge status={item.status} archived={item.archivedAt !== null} />,
      },
    ];
  }, [t, format, today]);
  return <RecordTable rows={cases} columns={columns} caption={t("cases.tableCaption")} pathOf={case_path} />;
}
