// A plain table given as content (caption, one header row, body rows) that
// gains sorting by any column and paging at 25 rows.

import { Children, isValidElement, useEffect, useMemo, useState, type MouseEvent, type ReactElement, type ReactNode } from "react";
import {
  getCoreRowModel,
  getPaginationRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type PaginationState,
  type SortingState,
} from "@tanstack/react-table";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/cn";

export const PAGE_SIZE = 25;

type Props = Record<string, unknown> & { children?: ReactNode };

interface BodyRow {
  key: string;
  cells: ReactElement<Props>[];
  texts: string[];
  onClick?: (event: MouseEvent<HTMLTableRowElement>) => void;
  className?: string;
}

/** All nested text of a node, joined by spaces. */
export function text_of(node: ReactNode): string {
  const parts: string[] = [];
  const walk = (value: ReactNode) => {
    if (value === null || value === undefined || typeof value === "boolean") return;
    if (typeof value === "string" || typeof value === "number") {
      parts.push(String(value));
      return;
    }
    if (Array.isArray(value)) return value.forEach(walk);
    if (isValidElement<Props>(value)) walk(value.props.children);
  };
  walk(node);
  return parts.map((p) => p.trim()).filter(Boolean).join(" ");
}

function elements(node: ReactNode): ReactElement<Props>[] {
  return Children.toArray(node).filter((child): child is ReactElement<Props> => isValidElement<Props>(child));
}

const INTERACTIVE = "a, button, input, select, textarea, [role='button']";

export function DataTable({ children, className }: { children: ReactNode; className?: string }) {
  const { t } = useTranslation();
  const parts = elements(children);
  const caption = parts.find((p) => p.type === "caption");
  const head_row = elements(parts.find((p) => p.type === "thead")?.props.children)[0];
  const headers = elements(head_row?.props.children);
  const body_rows: BodyRow[] = elements(parts.find((p) => p.type === "tbody")?.props.children).map((row, index) => {
    const cells = elements(row.props.children);
    return {
      key: row.key ?? String(index),
      cells,
      texts: cells.map((cell) => text_of(cell.props.children)),
      onClick: row.props.onClick as BodyRow["onClick"],
      className: row.props.className as string | undefined,
    };
  });

  const columns = useMemo<ColumnDef<BodyRow>[]>(
    () =>
      headers.map((_, index) => ({
        id: String(index),
        accessorFn: (row: BodyRow) => row.texts[index] ?? "",
        sortingFn: "alphanumeric",
        sortDescFirst: false,
      })),
    [headers.length], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const [sorting, set_sorting] = useState<SortingState>([]);
  const [pagination, set_pagination] = useState<PaginationState>({ pageIndex: 0, pageSize: PAGE_SIZE });
  const signature = body_rows.map((row) => `${row.key}\u0000${row.texts.join("\u0001")}`).join("\u0002");
  useEffect(() => set_pagination((p) => ({ ...p, pageIndex: 0 })), [signature]);

  const table = useReactTable({
    data: body_rows,
    columns,
    state: { sorting, pagination },
    onSortingChange: set_sorting,
    onPaginationChange: set_pagination,
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
    autoResetPageIndex: false,
    enableSortingRemoval: true,
    getRowId: (row) => row.key,
  });

  const page_count = table.getPageCount();
  const header_columns = table.getAllLeafColumns();

  return (
    <div className={cn("flex flex-col gap-3", className)}>
      <div className="overflow-x-auto rounded-xl border border-border bg-card">
        <table className="w-full border-collapse text-sm">
          {caption && <caption className="caption-bottom px-3 py-2 text-start text-xs text-muted-foreground">{caption.props.children}</caption>}
          <thead className="bg-muted/60">
            <tr {...(head_row ? { className: head_row.props.className as string | undefined } : {})}>
              {headers.map((header, index) => {
                const column = header_columns[index];
                const sorted = column?.getIsSorted() ?? false;
                const aria_sort = sorted === "asc" ? "ascending" : sorted === "desc" ? "descending" : "none";
                return (
                  <th key={header.key ?? index} aria-sort={aria_sort} className={cn("px-3 py-2 text-start font-semibold", header.props.className as string | undefined)}>
                    <button type="button" className="inline-flex items-center gap-1" onClick={column?.getToggleSortingHandler()}>
                      {header.props.children}
                      {sorted === "asc" && <span aria-hidden="true"> ↑</span>}
                      {sorted === "desc" && <span aria-hidden="true"> ↓</span>}
                    </button>
                  </th>
                );
              })}
            </tr>
          </thead>
          <tbody>
            {table.getRowModel().rows.map((row) => {
              const body = row.original;
              const clickable = Boolean(body.onClick);
              return (
                <tr
                  key={row.id}
                  className={cn("border-t border-border", clickable && "cursor-pointer hover:bg-accent/60", body.className)}
                  onClick={
                    clickable
                      ? (event) => {
                          const target = event.target as Element;
                          const hit = target.closest(INTERACTIVE);
                          if (hit && event.currentTarget.contains(hit)) return;
                          body.onClick?.(event);
                        }
                      : undefined
                  }
                >
                  {body.cells.map((cell, index) => (
                    <td key={cell.key ?? index} {...cell.props} className={cn("px-3 py-2 align-middle", cell.props.className as string | undefined)} />
                  ))}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {body_rows.length > PAGE_SIZE && (
        <nav aria-label={t("table.pagination")} className="flex items-center justify-center gap-3 text-sm">
          <Button variant="outline" size="sm" disabled={!table.getCanPreviousPage()} onClick={() => table.previousPage()}>
            {t("table.previous")}
          </Button>
          <span className="ltr-isolate tabular-nums">
            {pagination.pageIndex + 1} / {page_count}
          </span>
          <Button variant="outline" size="sm" disabled={!table.getCanNextPage()} onClick={() => table.nextPage()}>
            {t("table.next")}
          </Button>
        </nav>
      )}
    </div>
  );
}
