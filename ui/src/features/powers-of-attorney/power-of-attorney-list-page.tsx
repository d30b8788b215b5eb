// The register of powers of attorney: search, archived ones on request, in
// the back end's order (active first, then by internal number).

import { useMemo, useState } from "react";
import { Link, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { DataTable, type TableColumn } from "@/components/data-table";
import { PageHeader } from "@/components/page";
import { ListStates, ListToolbar } from "@/components/record-screens";
import { Badge } from "@/components/ui/badge";
import { button_variants } from "@/components/ui/button";
import type { PowerOfAttorneyListItem } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { usePowerOfAttorneyList } from "@/lib/records/powers-of-attorney";

const DASH = "—";
const Muted = () => <span className="text-muted-foreground">{DASH}</span>;
const poa_path = (item: PowerOfAttorneyListItem) => `/powers-of-attorney/${encodeURIComponent(item.id)}`;

function AddLink() {
  const { t } = useTranslation();
  return (
    <Link to="/powers-of-attorney/new" className={button_variants()}>
      {t("poa.add")}
    </Link>
  );
}

export function PowerOfAttorneyListPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const format = useFormatters();
  const [query, set_query] = useState("");
  const [archived, set_archived] = useState(false);
  const list = usePowerOfAttorneyList({ ...(query === "" ? {} : { query }), includeArchived: archived });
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
    <section>
      <PageHeader kicker={t("poa.listKicker")} title={t("poa.title")} description={t("poa.description")} actions={<AddLink />} />
      <ListToolbar
        searchLabel={t("poa.searchPlaceholder")}
        query={query}
        onQuery={set_query}
        archivedLabel={t("poa.showArchived")}
        archived={archived}
        onArchived={set_archived}
      />
      <ListStates
        query={list}
        loadingLabel={t("poa.loading")}
        errorText={t("poa.loadError")}
        filtering={query.trim() !== ""}
        empty={{ title: t("poa.empty"), hint: t("poa.emptyHint"), action: <AddLink /> }}
        noResults={{ title: t("poa.noResults"), hint: t("poa.noResultsHint") }}
      >
        {(rows) => (
          <DataTable
            rows={rows}
            columns={columns}
            rowKey={(item) => item.id}
            caption={t("poa.title")}
            rowClassName="clickable-row"
            onRowClick={(item) => void navigate(poa_path(item))}
          />
        )}
      </ListStates>
    </section>
  );
}
