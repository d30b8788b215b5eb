import type { ReactNode } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { RowsOrNone, SectionLoader } from "@/components/page";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";

/**
 * A list tab of a case's file: its title with the add button (not on an
 * archived case; disabled until the list is read), the list once read, or
 * the text that says it is empty.
 */
export function CaseListTab<T>({ title, query, items, add, empty, footer, children }: {
  title: string;
  query: UseQueryResult<unknown>;
  items: readonly T[];
  add?: { label: string; onAdd: () => void } | false;
  empty: string;
  footer?: ReactNode;
  children: (item: T) => ReactNode;
}) {
  return (
    <Card className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-bold">{title}</h2>
        {add && (
          <Button size="sm" disabled={!query.data} onClick={add.onAdd}>
            {add.label}
          </Button>
        )}
      </div>
      <SectionLoader query={query} section={title}>
        {() => (
          <RowsOrNone items={items} none={empty}>
            {children}
          </RowsOrNone>
        )}
      </SectionLoader>
      {footer}
    </Card>
  );
}
