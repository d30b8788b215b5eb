// Display blocks shared by every screen: page header, record header, facts,
// the section loader and the empty state. A page's title (page or record
// header) is its level-1 heading: the shell moves the focus there when the
// page opens.

import type { ReactNode } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { Icon } from "@/components/ui/icon";
import { cn } from "@/lib/cn";

export function PageHeader({ kicker, title, description, actions }: { kicker?: ReactNode; title: ReactNode; description?: ReactNode; actions?: ReactNode }) {
  return (
    <header className="mb-6 flex flex-wrap items-end justify-between gap-4">
      <div className="min-w-0">
        {kicker && <p className="text-sm font-semibold text-primary">{kicker}</p>}
        <h1 className="text-2xl font-bold">{title}</h1>
        {description && <p className="mt-1 text-sm text-muted-foreground">{description}</p>}
      </div>
      {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </header>
  );
}

export function RecordHeader({ icon, initial, kicker, title, meta, badges, actions }: {
  icon?: string;
  initial?: string;
  kicker?: ReactNode;
  title: ReactNode;
  meta?: ReactNode;
  badges?: ReactNode;
  actions?: ReactNode;
}) {
  return (
    <header className="mb-6 flex flex-wrap items-start gap-4">
      <div className="flex size-12 shrink-0 items-center justify-center rounded-xl bg-secondary text-lg font-bold text-secondary-foreground">
        {icon ? <Icon name={icon} size={24} /> : initial}
      </div>
      <div className="min-w-0 flex-1">
        {kicker && <p className="text-sm font-semibold text-primary">{kicker}</p>}
        <div className="flex flex-wrap items-center gap-2">
          <h1 className="text-2xl font-bold">{title}</h1>
          {badges}
        </div>
        {meta && <p className="mt-1 text-sm text-muted-foreground">{meta}</p>}
      </div>
      {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </header>
  );
}

/** A labelled value; an absent or empty value shows an em dash. */
export function Fact({ label, value, wide = false }: { label: ReactNode; value: ReactNode; wide?: boolean }) {
  const empty = value === null || value === undefined || value === "" || (Array.isArray(value) && value.length === 0);
  return (
    <div className={cn("flex flex-col gap-0.5", wide && "sm:col-span-2")}>
      <dt className="text-xs font-semibold text-muted-foreground">{label}</dt>
      <dd className="text-sm">{empty ? "—" : value}</dd>
    </div>
  );
}

export function SectionLoader<T>({ query, section, children }: { query: UseQueryResult<T>; section: string; children: (data: T) => ReactNode }) {
  const { t } = useTranslation();
  if (query.isPending || (query.isError && query.isFetching)) {
    return (
      <div role="status" aria-label={t("records.sectionLoading", { section })} className="flex flex-col gap-2">
        <Skeleton className="h-5 w-1/3" />
        <Skeleton className="h-20 w-full" />
      </div>
    );
  }
  if (query.isError || query.data === undefined) {
    return (
      <Alert variant="destructive" className="flex flex-wrap items-center justify-between gap-3">
        <span>{t("records.sectionLoadError", { section })}</span>
        <Button variant="outline" size="sm" disabled={query.isFetching} onClick={() => void query.refetch()}>
          {t("app.retry")}
        </Button>
      </Alert>
    );
  }
  return <>{children(query.data)}</>;
}

export function EmptyState({ header, title, description, className }: { header?: ReactNode; title: ReactNode; description?: ReactNode; className?: string }) {
  return (
    <div className={cn("mx-auto flex max-w-md flex-col items-center gap-2 py-12 text-center", className)}>
      {header}
      <h2 className="text-lg font-bold">{title}</h2>
      {description && <p className="text-sm text-muted-foreground">{description}</p>}
    </div>
  );
}

/** A line that says a screen is loading or that a save is done, read out as a status. */
export function QuietStatus({ children }: { children: ReactNode }) {
  return <p role="status" className="text-sm text-muted-foreground">{children}</p>;
}

/** A titled card of a record page. */
export function SectionCard({ title, actions, children }: { title: ReactNode; actions?: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 rounded-xl border border-border bg-card p-5">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-bold">{title}</h2>
        {actions}
      </div>
      {children}
    </section>
  );
}

/** A section's list as divided rows, or the line that says it has none. */
export function RowsOrNone<T>({ items, none, children }: { items: readonly T[]; none: ReactNode; children: (item: T) => ReactNode }) {
  if (items.length === 0) return <p className="text-sm text-muted-foreground">{none}</p>;
  return <ul className="flex flex-col divide-y divide-border">{items.map((item) => children(item))}</ul>;
}
