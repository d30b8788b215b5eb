// A table of records, sortable by any column and paged at 25 rows. It is
// built from the rows' data and each column's text (what the cell shows,
// which is also its sort key): sorting reads those texts once per answer or
// header click, and only the rows of the page shown are drawn. The table
// library keeps the sorting and paging state and its header handlers, and is
// handed only the page's rows: its row model of a whole register (5,000
// cases) took longer to build than the page took to draw.

import { useMemo, useState, type MouseEvent, type ReactNode } from "react";
import {
  getCoreRowModel,
  sortingFns,
  useReactTable,
  type ColumnDef,
  type PaginationState,
  type Row as TableRow,
  type SortingState,
} from "@tanstack/react-table";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/cn";

export const PAGE_SIZE = 25;

export interface TableColumn<Row> {
  /** The header cell's content. */
  header: ReactNode;
  /** The whole text the cell shows, nested parts joined by spaces: the column sorts by it. */
  text: (row: Row) => string;
  /** What the cell draws (its text alone when absent). */
  cell?: (row: Row) => ReactNode;
  /** The cell's style class. */
  className?: (row: Row) => string | undefined;
}

export interface DataTableProps<Row> {
  rows: readonly Row[];
  /** Given once (memoised by the screen): a new list sorts again. */
  columns: readonly TableColumn<Row>[];
  rowKey: (row: Row) => string;
  caption?: ReactNode;
  /** Shown under the table; styled by the screen (a hidden caption, say). */
  captionClassName?: string;
  onRowClick?: (row: Row, event: MouseEvent<HTMLTableRowElement>) => void;
  rowClassName?: string;
  className?: string;
}

const INTERACTIVE = "a, button, input, select, textarea, [role='button']";

export function DataTable<Row>({ rows, columns, rowKey, caption, captionClassName, onRowClick, rowClassName, className }: DataTableProps<Row>) {
  const { t } = useTranslation();
  const definitions = useMemo<ColumnDef<Row>[]>(
    () =>
      columns.map((column, index) => ({
        id: String(index),
        accessorFn: (row: Row) => column.text(row),
        sortingFn: "alphanumeric",
        sortDescFirst: false,
      })),
    [columns],
  );

  const [sorting, set_sorting] = useState<SortingState>([]);
  const [pagination, set_pagination] = useState<PaginationState>({ pageIndex: 0, pageSize: PAGE_SIZE });
  // New rows (another answer, a filter) start again at the first page.
  const [shown_rows, set_shown_rows] = useState(rows);
  if (shown_rows !== rows) {
    set_shown_rows(rows);
    if (pagination.pageIndex !== 0) set_pagination((p) => ({ ...p, pageIndex: 0 }));
  }

  const ordered = useMemo(() => sorted_rows(rows, columns, sorting), [rows, columns, sorting]);
  const page = useMemo(
    () => ordered.slice(pagination.pageIndex * pagination.pageSize, (pagination.pageIndex + 1) * pagination.pageSize),
    [ordered, pagination],
  );

  const table = useReactTable({
    data: page as Row[],
    columns: definitions,
    state: { sorting, pagination },
    onSortingChange: set_sorting,
    onPaginationChange: set_pagination,
    getCoreRowModel: getCoreRowModel(),
    manualSorting: true,
    manualPagination: true,
    rowCount: rows.length,
    autoResetPageIndex: false,
    enableSortingRemoval: true,
    getRowId: rowKey,
  });

  const page_count = table.getPageCount();
  const header_columns = table.getAllLeafColumns();

  return (
    <div className={cn("flex flex-col gap-3", className)}>
      <div className="overflow-x-auto rounded-xl border border-border bg-card">
        <table className="w-full border-collapse text-sm">
          {caption !== undefined && <caption className={cn("caption-bottom px-3 py-2 text-start text-xs text-muted-foreground", captionClassName)}>{caption}</caption>}
          <thead className="bg-muted/60">
            <tr>
              {columns.map((column, index) => {
                const sorted = header_columns[index]?.getIsSorted() ?? false;
                const aria_sort = sorted === "asc" ? "ascending" : sorted === "desc" ? "descending" : "none";
                return (
                  <th key={index} aria-sort={aria_sort} className="px-3 py-2 text-start font-semibold">
                    <button type="button" className="inline-flex items-center gap-1" onClick={header_columns[index]?.getToggleSortingHandler()}>
                      {column.header}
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
              const record = row.original;
              return (
                <tr
                  key={row.id}
                  className={cn("border-t border-border", onRowClick && "cursor-pointer hover:bg-accent/60", rowClassName)}
                  onClick={
                    onRowClick
                      ? (event) => {
                          const hit = (event.target as Element).closest(INTERACTIVE);
                          if (hit && event.currentTarget.contains(hit)) return;
                          onRowClick(record, event);
                        }
                      : undefined
                  }
                >
                  {columns.map((column, index) => (
                    <td key={index} className={cn("px-3 py-2 align-middle", column.className?.(record))}>
                      {column.cell ? column.cell(record) : column.text(record)}
                    </td>
                  ))}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {rows.length > PAGE_SIZE && (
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

/**
 * The rows in the order of the sorting state, as the table library's own
 * sorted model orders them: by each sorted column in turn with its
 * alphanumeric comparison (descending where asked), ties in the rows' order.
 * Each sorted column's texts are read once.
 */
export function sorted_rows<Row>(rows: readonly Row[], columns: readonly TableColumn<Row>[], sorting: SortingState): readonly Row[] {
  const sorts = sorting.filter((sort) => columns[Number(sort.id)] !== undefined);
  if (sorts.length === 0 || rows.length < 2) return rows;
  const texts = new Map(sorts.map((sort) => [sort.id, rows.map((row) => columns[Number(sort.id)]!.text(row))]));
  // The comparison reads a row's value by column id; each stand-in row answers from the texts read above.
  const keyed = rows.map((_, index) => ({ index, getValue: (id: string) => texts.get(id)![index] })) as unknown as Array<TableRow<Row>>;
  keyed.sort((a, b) => {
    for (const sort of sorts) {
      const order = sortingFns.alphanumeric(a, b, sort.id);
      if (order !== 0) return sort.desc ? -order : order;
    }
    return a.index - b.index;
  });
  return keyed.map((row) => rows[row.index]!);
}

/** A register's table: one row a record, a click on the row opens its page. */
export function RecordTable<Row extends { id: string }>({ rows, columns, caption, pathOf }: { rows: Row[]; columns: TableColumn<Row>[]; caption: string; pathOf: (row: Row) => string }) {
  const navigate = useNavigate();
  return <DataTable rows={rows} columns={columns} rowKey={(row) => row.id} caption={caption} rowClassName="clickable-row" onRowClick={(row) => void navigate(pathOf(row))} />;
}
