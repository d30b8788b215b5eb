// The register of powers of attorney: search, archived ones on request, in
// the back end's order (active first, then by internal number).

import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { DataTable } from "@/components/data-table";
import { EmptyState, PageHeader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { button_variants } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { Checkbox, Input } from "@/components/ui/input";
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
      <div className="mb-4 flex flex-wrap items-center gap-4">
        <Input
          type="search"
          className="max-w-sm"
          placeholder={t("poa.searchPlaceholder")}
          aria-label={t("poa.searchPlaceholder")}
          value={query}
          onChange={(event) => set_query(event.target.value)}
        />
        <label className="flex items-center gap-2 text-sm">
          <Checkbox checked={archived} onChange={(event) => set_archived(event.target.checked)} />
          {t("poa.showArchived")}
        </label>
      </div>
      {list.isPending ? (
        <div role="status" aria-label={t("poa.loading")} className="flex flex-col gap-2">
          <Skeleton className="h-10 w-full" />
          <Skeleton className="h-10 w-full" />
        </div>
      ) : list.isError ? (
        <Alert variant="destructive">{t("poa.loadError")}</Alert>
      ) : list.data.length === 0 ? (
        query.trim() !== "" ? (
          <EmptyState title={t("poa.noResults")} description={t("poa.noResultsHint")} />
        ) : (
          <EmptyState title={t("poa.empty")} description={t("poa.emptyHint")} header={<AddLink />} />
        )
      ) : (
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
            {list.data.map((item) => {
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
    </section>
  );
}
