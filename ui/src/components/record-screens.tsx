// Parts shared by the register and file screens of clients, cases and powers
// of attorney: the register's frame (header, search toolbar, the list's four
// states), and a file's edit, archive and restore buttons.

import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { EmptyState, PageHeader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Button, button_variants } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { Checkbox, Input } from "@/components/ui/input";

export function ListToolbar({ searchLabel, query, onQuery, archivedLabel, archived, onArchived, children }: {
  searchLabel: string;
  query: string;
  onQuery: (query: string) => void;
  archivedLabel: string;
  archived: boolean;
  onArchived: (archived: boolean) => void;
  children?: ReactNode;
}) {
  return (
    <div className="mb-4 flex flex-wrap items-center gap-4">
      <Input type="search" className="max-w-sm" placeholder={searchLabel} aria-label={searchLabel} value={query} onChange={(event) => onQuery(event.target.value)} />
      {children}
      <label className="flex items-center gap-2 text-sm">
        <Checkbox checked={archived} onChange={(event) => onArchived(event.target.checked)} />
        {archivedLabel}
      </label>
    </div>
  );
}

interface ListQuery<T> {
  isPending: boolean;
  isError: boolean;
  data?: T[];
}

/** Loading, failed, empty (an empty register, or a filter that found nothing) or the rows. */
export function ListStates<T>({ query, loadingLabel, errorText, filtering, empty, noResults, children }: {
  query: ListQuery<T>;
  loadingLabel: string;
  errorText: string;
  filtering: boolean;
  empty: { title: string; hint: string; action: ReactNode };
  noResults: { title: string; hint: string };
  children: (rows: T[]) => ReactNode;
}) {
  if (query.isPending) {
    return (
      <div role="status" aria-label={loadingLabel} className="flex flex-col gap-2">
        <Skeleton className="h-10 w-full" />
        <Skeleton className="h-10 w-full" />
      </div>
    );
  }
  if (query.isError || !query.data) return <Alert variant="destructive">{errorText}</Alert>;
  if (query.data.length > 0) return <>{children(query.data)}</>;
  return filtering ? <EmptyState title={noResults.title} description={noResults.hint} /> : <EmptyState title={empty.title} description={empty.hint} header={empty.action} />;
}

/** A register's search text and archive switch, and the list input they make. */
export function useRegisterFilters() {
  const [query, set_query] = useState("");
  const [archived, set_archived] = useState(false);
  return { query, set_query, archived, set_archived, input: { ...(query === "" ? {} : { query }), includeArchived: archived } };
}

export type RegisterFilters = ReturnType<typeof useRegisterFilters>;

function AddLink({ to, label }: { to: string; label: string }) {
  return (
    <Link to={to} className={button_variants()}>
      {label}
    </Link>
  );
}

/**
 * The register of one kind of record: its header with the add link, the
 * search and archive filter (and any filter of its own), then the list's
 * states. Its texts are the keys under `texts` (title, description,
 * searchPlaceholder, showArchived, loading, empty, emptyHint, noResults,
 * noResultsHint, and kicker unless another is named).
 */
export function RegisterScreen<T>({ texts, kicker, errorText, add, filters, filtering, toolbar, list, children }: {
  texts: string;
  kicker?: string;
  errorText: string;
  add: { to: string; label: string };
  filters: RegisterFilters;
  filtering?: boolean;
  toolbar?: ReactNode;
  list: ListQuery<T>;
  children: (rows: T[]) => ReactNode;
}) {
  const { t } = useTranslation();
  const text = (key: string) => t(`${texts}.${key}`);
  return (
    <section>
      <PageHeader kicker={kicker ?? text("kicker")} title={text("title")} description={text("description")} actions={<AddLink {...add} />} />
      <ListToolbar
        searchLabel={text("searchPlaceholder")}
        query={filters.query}
        onQuery={filters.set_query}
        archivedLabel={text("showArchived")}
        archived={filters.archived}
        onArchived={filters.set_archived}
      >
        {toolbar}
      </ListToolbar>
      <ListStates
        query={list}
        loadingLabel={text("loading")}
        errorText={errorText}
        filtering={filtering ?? filters.query.trim() !== ""}
        empty={{ title: text("empty"), hint: text("emptyHint"), action: <AddLink {...add} /> }}
        noResults={{ title: text("noResults"), hint: text("noResultsHint") }}
      >
        {children}
      </ListStates>
    </section>
  );
}

/** Edit, then restore (an archived record, at once) or archive (after its confirmation). */
export function StatusActions({ archived, restoring, onEdit, onRestore, onArchive }: {
  archived: boolean;
  restoring: boolean;
  onEdit: () => void;
  onRestore: () => void;
  onArchive: () => void;
}) {
  const { t } = useTranslation();
  return (
    <>
      <Button variant="outline" onClick={onEdit}>
        {t("records.edit")}
      </Button>
      {archived ? (
        <Button variant="secondary" disabled={restoring} onClick={onRestore}>
          {t("records.restore")}
        </Button>
      ) : (
        <Button variant="ghost" onClick={onArchive}>
          {t("records.archive")}
        </Button>
      )}
    </>
  );
}
