// The client register: a search over names and phones, archived clients on
// request. The list is not paged, so only the rows in view are drawn; every
// row stays reachable by scrolling, in the order the back end gave.

import { memo, useRef } from "react";
import { Link, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { RegisterScreen, useRegisterFilters } from "@/components/record-screens";
import { Badge } from "@/components/ui/badge";
import type { ClientListItem } from "@/lib/commands/types";
import { useClientList } from "@/lib/records/clients";
import { useWindowRows } from "./use-window-rows";

// Every row is one line of this height, so the rows in view follow from the
// scroll position alone.
const ROW_HEIGHT = 45;

export function ClientListPage() {
  const { t } = useTranslation();
  const filters = useRegisterFilters();
  const list = useClientList(filters.input);

  return (
    <RegisterScreen texts="clients" errorText={t("app.loadError")} add={{ to: "/clients/new", label: t("clients.newButton") }} filters={filters} list={list}>
      {(rows) => <ClientTable clients={rows} />}
    </RegisterScreen>
  );
}

function ClientTable({ clients }: { clients: ClientListItem[] }) {
  const { t } = useTranslation();
  const body = useRef<HTMLTableSectionElement>(null);
  const { first, last, slots } = useWindowRows(body, clients.length, ROW_HEIGHT);
  const before = first * ROW_HEIGHT;
  const after = (clients.length - last) * ROW_HEIGHT;
  const active = t("clients.active");
  const archived = t("clients.archivedBadge");

  // A fixed layout with set column widths: the widths do not follow the rows
  // drawn, so they neither jump while scrolling nor make the browser measure
  // every cell again each time other rows come in.
  return (
    <div className="overflow-x-auto rounded-xl border border-border bg-card">
      <table className="w-full min-w-[34rem] table-fixed border-collapse text-sm" aria-rowcount={clients.length + 1}>
        <caption className="caption-bottom px-3 py-2 text-start text-xs text-muted-foreground">{t("clients.tableCaption")}</caption>
        <colgroup>
          <col />
          <col className="w-36" />
          <col className="w-40" />
          <col className="w-32" />
        </colgroup>
        <thead className="bg-muted/60">
          <tr aria-rowindex={1}>
            <th className="px-3 py-2 text-start font-semibold">{t("clients.columns.name")}</th>
            <th className="px-3 py-2 text-start font-semibold">{t("clients.columns.type")}</th>
            <th className="px-3 py-2 text-start font-semibold">{t("clients.columns.phone")}</th>
            <th className="px-3 py-2 text-start font-semibold">{t("clients.columns.status")}</th>
          </tr>
        </thead>
        <tbody ref={body}>
          {before > 0 && <tr aria-hidden="true" style={{ height: before }} />}
          {clients.slice(first, last).map((client, offset) => (
            <ClientRow key={(first + offset) % slots} client={client} index={first + offset} status={client.archivedAt ? archived : active} />
          ))}
          {after > 0 && <tr aria-hidden="true" style={{ height: after }} />}
        </tbody>
      </table>
    </div>
  );
}

// One row, keyed by its slot in the window: drawn again only when its client,
// place or status text changes, so a small scroll redraws only the rows that
// come in, and a jump fills the elements already there.
const ClientRow = memo(function ClientRow({ client, index, status }: { client: ClientListItem; index: number; status: string }) {
  const navigate = useNavigate();
  const path = `/clients/${encodeURIComponent(client.id)}`;
  return (
    <tr
      aria-rowindex={index + 2}
      data-index={index}
      style={{ height: ROW_HEIGHT }}
      className="cursor-pointer whitespace-nowrap border-t border-border hover:bg-accent/60"
      onClick={(event) => {
        if ((event.target as Element).closest("a")) return;
        void navigate(path);
      }}
    >
      <td className="truncate px-3 py-2">
        <Link to={path} className="font-semibold text-primary underline-offset-4 hover:underline">
          <bdi>{client.fullName}</bdi>
        </Link>
      </td>
      <td className="truncate px-3 py-2">
        <span className="ltr-isolate font-mono">{client.internalNumber}</span>
      </td>
      <td className="truncate px-3 py-2">
        {client.primaryPhone ? <span className="ltr-isolate font-mono">{client.primaryPhone}</span> : <span className="text-muted-foreground">—</span>}
      </td>
      <td className="px-3 py-2">
        <Badge variant="secondary">{status}</Badge>
      </td>
    </tr>
  );
});
