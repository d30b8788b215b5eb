// The register of powers of attorney: search, archived ones on request, in
// the back end's order (active first, then by internal number).

import { useMemo } from "react";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { RecordTable, type TableColumn } from "@/components/data-table";
import { RegisterScreen, useRegisterFilters } from "@/components/record-screens";
import { Badge } from "@/components/ui/badge";
import type { PowerOfAttorneyListItem } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { usePowerOfAttorneyList } from "@/lib/records/powers-of-attorney";

const DASH = "—";
const Muted = () => <span className="text-muted-foreground">{DASH}</span>;
const poa_path = (item: PowerOfAttorneyListItem) => `/powers-of-attorney/${encodeURIComponent(item.id)}`;

export function PowerOfAttorneyListPage() {
  const { t } = useTranslation();
  const format = useFormatters();
  const filters = useRegisterFilters();
  const list = usePowerOfAttorneyList(filters.input);
  const columns = useMemo<TableColumn<PowerOfAttorneyListItem>[]>(() => {
    const clients = (item: PowerOfAttorneyListItem) => (item.clientNames.length > 0 ? format.list(item.clientNames) : DASH);
    const status = (item: PowerOfAttorneyListItem) => (item.archivedAt ? t("records.archived") : t("clients.active"));
    return [
      {
        header: t("poa.fields.internalSequence"),
        text: (item) => item.internalSequence,
        cell: (item) => (
          <Link to={poa_path(item)} className="font-semibold text-primary underline-offset-4 hover:underline">
            <bdi>{item.internalSequence}</bdi>
          </Link>
        ),
      },
      {
        header: t("poa.fields.officialNumber"),
        text: (item) => item.officialNumber || DASH,
        cell: (item) => (item.officialNumber ? <span className="ltr-isolate font-mono">{item.officialNumber}</span> : <Muted />),
      },
      { header: t("poa.tabs.clients"), text: clients, cell: (item) => (item.clientNames.length > 0 ? clients(item) : <Muted />) },
      { header: t("clients.columns.status"), text: status, cell: (item) => <Badge variant="secondary">{status(item)}</Badge> },
    ];
  }, [t, format]);

  return (
    <RegisterScreen texts="poa" kicker={t("poa.listKicker")} errorText={t("poa.loadError")} add={{ to: "/powers-of-attorney/new", label: t("poa.add") }} filters={filters} list={list}>
      {(rows) => <RecordTable rows={rows} columns={columns} caption={t("poa.title")} pathOf={poa_path} />}
    </RegisterScreen>
  );
}
