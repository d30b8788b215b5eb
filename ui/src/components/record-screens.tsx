// Parts shared by the register and file screens of clients, cases and powers
// of attorney: the search toolbar, the list's four states, and a file's
// edit, archive and restore buttons.

import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { EmptyState } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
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
