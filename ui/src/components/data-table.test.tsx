import { describe, expect, it, vi } from "vitest";
import { useMemo } from "react";
import { render, screen, within } from "@testing-library/react";
import { createTable, getCoreRowModel, getSortedRowModel, type SortingState } from "@tanstack/react-table";
import userEvent from "@testing-library/user-event";
import ar from "@/locales/ar.json";
import { DataTable, sorted_rows, type TableColumn } from "./data-table";

interface Client {
  n: number;
}

function Table({ count, on_row = () => undefined }: { count: number; on_row?: (n: number) => void }) {
  const rows = useMemo<Client[]>(() => Array.from({ length: count }, (_, n) => ({ n })), [count]);
  const columns = useMemo<TableColumn<Client>[]>(
    () => [
      { header: "الاسم", text: ({ n }) => `موكل ${n}`, cell: ({ n }) => <a href={`#client-${n}`}>موكل {n}</a> },
      { header: "الرقم", text: ({ n }) => `C-${n + 1}` },
    ],
    [],
  );
  return <DataTable rows={rows} columns={columns} rowKey={({ n }) => String(n)} caption="الموكلون" onRowClick={({ n }) => on_row(n)} />;
}

const body_rows = () => screen.getAllByRole("row").slice(1);

describe("DataTable", () => {
  it("has no pager for 25 rows", () => {
    render(<Table count={25} />);
    expect(body_rows()).toHaveLength(25);
    expect(screen.queryByRole("navigation")).toBeNull();
  });

  it("pages 26 rows as page 1 of 2", async () => {
    render(<Table count={26} />);
    const pager = screen.getByRole("navigation", { name: ar.table.pagination });
    expect(within(pager).getByText("1 / 2")).toBeTruthy();
    expect((within(pager).getByText(ar.table.previous) as HTMLButtonElement).disabled).toBe(true);
    expect(body_rows()).toHaveLength(25);
    await userEvent.click(within(pager).getByText(ar.table.next));
    expect(within(pager).getByText("2 / 2")).toBeTruthy();
    expect(body_rows()).toHaveLength(1);
    expect((within(pager).getByText(ar.table.next) as HTMLButtonElement).disabled).toBe(true);
  });

  it("sorts by a column's text: ascending, descending, none", async () => {
    render(<Table count={12} />);
    const header = screen.getByRole("columnheader", { name: /الرقم/ });
    const numbers = () => body_rows().map((row) => (row as HTMLTableRowElement).cells[1]?.textContent);
    expect(header.getAttribute("aria-sort")).toBe("none");
    await userEvent.click(within(header).getByRole("button"));
    expect(header.getAttribute("aria-sort")).toBe("ascending");
    expect(numbers().slice(0, 3)).toEqual(["C-1", "C-2", "C-3"]);
    expect(header.textContent).toContain(" ↑");
    await userEvent.click(within(header).getByRole("button"));
    expect(header.getAttribute("aria-sort")).toBe("descending");
    expect(numbers()[0]).toBe("C-12");
    await userEvent.click(within(header).getByRole("button"));
    expect(header.getAttribute("aria-sort")).toBe("none");
    expect(numbers()[0]).toBe("C-1");
  });

  it("follows only the link when a link inside a clickable row is clicked", async () => {
    const on_row = vi.fn();
    render(<Table count={2} on_row={on_row} />);
    await userEvent.click(screen.getByText("موكل 1"));
    expect(on_row).not.toHaveBeenCalled();
    await userEvent.click(screen.getByText("C-2"));
    expect(on_row).toHaveBeenCalledWith(1);
  });

  it("goes back to the first page when the rows change", async () => {
    const { rerender } = render(<Table count={30} />);
    await userEvent.click(screen.getByText(ar.table.next));
    expect(screen.getByText("2 / 2")).toBeTruthy();
    rerender(<Table count={28} />);
    expect(screen.getByText("1 / 2")).toBeTruthy();
  });

  it("draws the cells of the page shown only, and sorts every row by the columns' texts", async () => {
    const drawn = new Set<number>();
    const rows = Array.from({ length: 5000 }, (_, n) => ({ n }));
    const columns: TableColumn<Client>[] = [
      {
        header: "الرقم",
        text: ({ n }) => `C-${n + 1}`,
        cell: ({ n }) => {
          drawn.add(n);
          return <b>{`C-${n + 1}`}</b>;
        },
      },
    ];
    render(<DataTable rows={rows} columns={columns} rowKey={({ n }) => String(n)} />);
    expect(body_rows()).toHaveLength(25);
    expect(drawn.size).toBe(25);
    const header = screen.getByRole("columnheader", { name: /الرقم/ });
    await userEvent.click(within(header).getByRole("button"));
    await userEvent.click(within(header).getByRole("button"));
    // Descending over all 5,000 rows: the last one first.
    expect(body_rows()[0]?.textContent).toBe("C-5000");
    expect(drawn.size).toBe(50);
  });

  it("orders the rows as the table library's own sorted model does: each column in turn, descending where asked, ties in the answer's order", () => {
    // Numbers inside texts, equal texts, empty texts, Arabic and Latin, upper and lower case.
    interface Case {
      id: number;
      number: string;
      client: string;
      court: string;
    }
    const courts = ["محكمة القاهرة", "", "محكمة الجيزة", "Cairo Court", "cairo court"];
    const cases: Case[] = Array.from({ length: 240 }, (_, id) => ({
      id,
      number: `${["ق", "C-", "c-", ""][id % 4]}${(id * 37) % 50}/${2020 + (id % 3)}`,
      client: ["أحمد", "Ahmed", "ahmed", "—", "منى 2", "منى 10"][(id * 7) % 6]!,
      court: courts[(id * 11) % courts.length]!,
    }));
    const columns: TableColumn<Case>[] = [
      { header: "number", text: (item) => item.number },
      { header: "client", text: (item) => item.client },
      { header: "court", text: (item) => item.court },
    ];
    const library_order = (sorting: SortingState) => {
      const table = createTable<Case>({
        data: cases,
        columns: columns.map((column, index) => ({ id: String(index), accessorFn: (row: Case) => column.text(row), sortingFn: "alphanumeric", sortDescFirst: false })),
        state: { sorting },
        onStateChange: () => undefined,
        renderFallbackValue: null,
        getCoreRowModel: getCoreRowModel(),
        getSortedRowModel: getSortedRowModel(),
      });
      return table.getSortedRowModel().rows.map((row) => row.original.id);
    };
    const states: SortingState[] = [
      [],
      [{ id: "0", desc: false }],
      [{ id: "0", desc: true }],
      [{ id: "1", desc: false }],
      [{ id: "2", desc: true }],
      [{ id: "2", desc: false }, { id: "1", desc: true }],
      [{ id: "1", desc: false }, { id: "2", desc: false }, { id: "0", desc: true }],
    ];
    for (const sorting of states) expect(sorted_rows(cases, columns, sorting).map((item) => item.id), JSON.stringify(sorting)).toEqual(library_order(sorting));
  });
});
