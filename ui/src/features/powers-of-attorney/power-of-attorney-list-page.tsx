// The register of powers of attorney: search, archived ones on request, in
// the back end's order (active first, then by internal number).

import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { DataTable } from "@/components/data-table";
import { PageHeader } from "@/components/page";
import { ListStates, ListToolbar } from "@/components/record-screens";
import { Badge } from "@/components/ui/badge";
import { button_variants } from "@/components/ui/button";
import { useFormatters } from "@/lib/format/format-context";
import { usePowerOfAttorneyList } from "@/lib/records/powers-of-attorney";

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
          <DataTable>
            <caption>{t("poa.title")}</caption>
            <thead>
              <tr>
                <th>{t("poa.fields.internalSequence")}</th>
                <th>{t("poa.fields.officialNumber")}</th>
                <th>{t("poa.tabs.clients")}</th>
                <th>{t("clients.columns.status")}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((item) => {
                const path = `/powers-of-attorney/${encodeURIComponent(item.id)}`;
                return (
                  <tr key={item.id} className="clickable-row" onClick={() => void navigate(path)}>
                    <td>
                      <Link to={path} className="font-semibold text-primary underline-offset-4 hover:underline">
                        <bdi>{item.internalSequence}</bdi>
                      </Link>
                    </td>
                    <td>{item.officialNumber ? <span className="ltr-isolate font-mono">{item.officialNumber}</span> : <span className="text-muted-foreground">—</span>}</td>
                    <td>{item.clientNames.length > 0 ? format.list(item.clientNames) : <span className="text-muted-foreground">—</span>}</td>
                    <td>
                      <Badge variant="secondary">{item.archivedAt ? t("records.archived") : t("clients.active")}</Badge>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </DataTable>
        )}
      </ListStates>
    </section>
  );
}
