import { describe, expect, it, vi } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import type { ReactNode } from "react";
import { make_format_context, make_formatters } from "@/lib/format/format-context";
import { i18n } from "@/lib/i18n";
import type { CaseDetail, CaseListItem, ClientListItem, ExpenseRecord, PaymentRecord } from "@/lib/commands/types";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { CaseAccountTab, ClientAccountCard } from "./account-tabs";
import { ExpenseForm, PaymentForm } from "./entry-forms";
import { FinancesPage } from "./finances-page";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const STAMP = "2026-01-01T00:00:00Z";
const format = make_formatters(make_format_context("ar"));
const view_button = (kind: "payment" | "expense") => new RegExp(`^${t(`finances.viewAria.${kind}`, { date: "" }).trim()}`);

function a_case(id: string, names: string[], archived = false): CaseListItem {
  return {
    id,
    internalNumber: `CS-${id}`,
    officialNumber: null,
    officialYear: null,
    judicialYear: null,
    status: "ACTIVE",
    clientNames: names,
    archivedAt: archived ? STAMP : null,
    courtName: null,
    nextHearingDate: null,
  };
}

function a_client(id: string, name: string, archived = false): ClientListItem {
  return { id, internalNumber: `CL-${id}`, fullName: name, primaryPhone: null, archivedAt: archived ? STAMP : null };
}

function detail_of(item: CaseListItem, clients: ClientListItem[]): CaseDetail {
  return {
    ...item,
    caseType: null,
    litigationDegree: null,
    circuitName: null,
    filedOn: null,
    closedOn: null,
    subject: null,
    notes: null,
    createdAt: STAMP,
    updatedAt: STAMP,
    opponents: [],
    clients: clients.map((c) => ({
      clientId: c.id,
      fullName: c.fullName,
      internalNumber: c.internalNumber,
      legalCapacity: null,
      powerOfAttorneyId: null,
      powerOfAttorney: null,
      notes: null,
    })),
  };
}

function a_payment(id: string, caseId: string, payer: string, amountMinor: number, date = "2026-03-10"): PaymentRecord {
  return { id, caseId, payerClientId: payer, amountMinor, paymentDate: date, paymentMethod: null, notes: null, createdAt: STAMP, updatedAt: STAMP };
}

function an_expense(id: string, caseId: string | null, amountMinor: number): ExpenseRecord {
  return { id, caseId, clientId: null, amountMinor, expenseDate: "2026-03-11", expenseType: "COURT_FEE", notes: null, createdAt: STAMP, updatedAt: STAMP };
}

const mona = a_client("c1", "Mona");
const omar = a_client("c2", "Omar");
const old = a_client("c3", "Old", true);
const solo = a_case("k1", ["Mona"]);
const pair = a_case("k2", ["Mona", "Omar"]);
const closed = a_case("k3", ["Mona"], true);
const details: Record<string, CaseDetail> = {
  k1: detail_of(solo, [mona]),
  k2: detail_of(pair, [mona, omar]),
  k3: detail_of(closed, [mona]),
};

function office_shell() {
  return install_fake_shell()
    .on("case_list", [solo, pair, closed])
    .on("client_list", [mona, omar, old])
    .on("case_get", (args: Record<string, unknown>) => details[args.id as string])
    .on("finance_case_summary", (args: Record<string, unknown>) => ({
      caseId: args.id,
      agreedFeeMinor: 80_000,
      receivedMinor: 95_000,
      outstandingMinor: 0,
      expensesMinor: 20_000,
      netCashMinor: 75_000,
    }))
    .on("finance_client_summary", (args: Record<string, unknown>) => ({ clientId: args.id, receivedMinor: 50_000, expensesMinor: 25_000, netCashMinor: 25_000 }));
}

function in_router(ui: ReactNode, path = "/finances") {
  return render_with_client(<MemoryRouter initialEntries={[path]}>{ui}</MemoryRouter>);
}

describe("payment form", () => {
  it("takes the single client of a case as payer and sends the typed amount in minor units", async () => {
    office_shell();
    const save = vi.fn().mockResolvedValue(undefined);
    const user = userEvent.setup();
    in_router(<PaymentForm initialCaseId="k1" cases={[solo, pair]} onSave={save} onCancel={() => undefined} />);
    await waitFor(() => expect((screen.getByLabelText(t("finances.payer"), { exact: false }) as HTMLInputElement).value).toBe("Mona"));
    await user.type(screen.getByLabelText(t("finances.amount"), { exact: false }), "١٥٬٠٠٠٫٥");
    await user.click(screen.getByRole("button", { name: t("finances.savePayment") }));
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    expect(save.mock.calls[0]?.[0]).toMatchObject({ caseId: "k1", payerClientId: "c1", amountMinor: 1_500_050, paymentMethod: undefined, notes: undefined });
  });

  it.each([["0"], ["-5"], ["12.345"], ["99999999999999999"], ["abc"]])("refuses %s and sends nothing", async (typed) => {
    office_shell();
    const save = vi.fn();
    const user = userEvent.setup();
    in_router(<PaymentForm initialCaseId="k1" cases={[solo]} onSave={save} onCancel={() => undefined} />);
    await user.type(screen.getByLabelText(t("finances.amount"), { exact: false }), typed);
    await user.click(screen.getByRole("button", { name: t("finances.savePayment") }));
    expect(await screen.findByText(t("finances.amountInvalid"))).toBeTruthy();
    expect(save).not.toHaveBeenCalled();
  });

  it("without a case names the case and the payer as missing, sends nothing, and the case's text goes once one is chosen", async () => {
    office_shell();
    const save = vi.fn();
    const user = userEvent.setup();
    in_router(<PaymentForm cases={[solo, pair]} onSave={save} onCancel={() => undefined} />);
    await user.type(screen.getByLabelText(t("finances.amount"), { exact: false }), "50");
    await user.click(screen.getByRole("button", { name: t("finances.savePayment") }));
    expect(await screen.findByText(t("forms.chooseCase"))).toBeTruthy();
    expect(screen.getByText(t("forms.choosePayer"))).toBeTruthy();
    expect(save).not.toHaveBeenCalled();
    await user.click(screen.getByRole("combobox", { name: new RegExp(t("finances.case")) }));
    await user.click(await screen.findByRole("option", { name: /CS-k2/ }));
    await waitFor(() => expect(screen.queryByText(t("forms.chooseCase"))).toBeNull());
    expect(save).not.toHaveBeenCalled();
  });

  it("shows an edited amount as editable text and a case of two clients waits for the payer", async () => {
    office_shell();
    const save = vi.fn().mockResolvedValue(undefined);
    const user = userEvent.setup();
    in_router(<PaymentForm initial={a_payment("p1", "k2", "c2", 1505)} cases={[solo, pair]} onSave={save} onCancel={() => undefined} />);
    expect((screen.getByLabelText(t("finances.amount"), { exact: false }) as HTMLInputElement).value).toBe("15.05");
    await user.click(screen.getByRole("button", { name: t("finances.savePayment") }));
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    expect(save.mock.calls[0]?.[0]).toMatchObject({ id: "p1", caseId: "k2", payerClientId: "c2", amountMinor: 1505 });
  });

  it("without an active case offers to create one instead of the form", () => {
    office_shell();
    in_router(<PaymentForm cases={[]} onSave={vi.fn()} onCancel={() => undefined} />);
    expect(screen.getByText(t("agenda.noCasesTitle"))).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("finances.savePayment") })).toBeNull();
  });
});

describe("expense form", () => {
  it("with a case takes the client from it; an office expense names neither", async () => {
    office_shell();
    const save = vi.fn().mockResolvedValue(undefined);
    const user = userEvent.setup();
    in_router(<ExpenseForm initialCaseId="k2" cases={[solo, pair]} clients={[mona, omar, old]} onSave={save} onCancel={() => undefined} />);
    const client = screen.getByLabelText(t("finances.client"), { exact: false }) as HTMLInputElement;
    expect(client.disabled).toBe(true);
    expect(screen.getByText(t("forms.clientFromCase", { names: "Mona، Omar" }))).toBeTruthy();
    await user.type(screen.getByLabelText(t("finances.amount"), { exact: false }), "250 ج.م");
    await user.click(screen.getByRole("button", { name: t("finances.saveExpense") }));
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    expect(save.mock.calls[0]?.[0]).toMatchObject({ caseId: "k2", clientId: undefined, amountMinor: 25_000, expenseType: "COURT_FEE" });

    // Clearing the case opens the client again.
    await user.click(screen.getAllByRole("button", { name: t("forms.clearSelection") })[0]!);
    expect((screen.getByLabelText(t("finances.client"), { exact: false }) as HTMLInputElement).disabled).toBe(false);
  });
});

describe("finances screen", () => {
  it("opens on a client's entries, totals the register and keeps an archived case's entry read-only", async () => {
    const shell = office_shell()
      .on("payment_list", [a_payment("p1", "k3", "c1", 150_000), a_payment("p2", "k1", "c1", 5_050)])
      .on("expense_list", []);
    const user = userEvent.setup();
    in_router(<FinancesPage />, "/finances?client=c1");
    const total_line = t("finances.totalLine", { count: 2, total: `\u2068${format.money(155_050)}\u2069` });
    expect(await screen.findByText((_, node) => node?.tagName === "P" && node.textContent === total_line)).toBeTruthy();
    expect(shell.calls_of("payment_list")[0]?.args).toEqual({ input: { payerClientId: "c1" } });

    const rows = screen.getAllByRole("row");
    const archived_row = rows.find((row) => within(row).queryByText("CS-k3"))!;
    expect((within(archived_row).getByRole("button", { name: t("records.edit") }) as HTMLButtonElement).disabled).toBe(true);
    await user.click(within(archived_row).getByRole("button", { name: view_button("payment") }));
    const view = await screen.findByRole("dialog");
    expect(within(view).getByText(t("cases.detail.inspect.payment"))).toBeTruthy();
    expect((within(view).getByRole("button", { name: t("cases.detail.editEntryButton") }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(view).queryByRole("button", { name: t("finances.delete") })).toBeNull();
  });

  it("shows the case account with a case selected and the expenses tab's own empty text", async () => {
    office_shell().on("payment_list", []).on("expense_list", []);
    const user = userEvent.setup();
    in_router(<FinancesPage />, "/finances?case=k1");
    expect(await screen.findByText(t("cases.detail.outstanding"))).toBeTruthy();
    await user.click(screen.getByRole("tab", { name: t("finances.expenses") }));
    expect(await screen.findByText(t("finances.empty.expense"))).toBeTruthy();
    expect(screen.getByRole("button", { name: t("finances.add.expense") })).toBeTruthy();
  });

  it("a failed list shows its alert and counts nothing", async () => {
    const shell = office_shell().on("payment_list", () => {
      throw app_error("OPERATION_FAILED");
    });
    in_router(<FinancesPage />);
    expect(await screen.findByText(t("finances.loadError"))).toBeTruthy();
    expect(shell.calls_of("payment_list")[0]?.args).toEqual({ input: {} });
  });

  it("deleting an expense that still has documents says so and keeps the confirmation open", async () => {
    const shell = office_shell()
      .on("payment_list", [])
      .on("expense_list", [an_expense("e1", "k1", 3_000)])
      .on("expense_delete", () => {
        throw app_error("EXPENSE_HAS_ATTACHMENTS");
      });
    const user = userEvent.setup();
    in_router(<FinancesPage />);
    await user.click(screen.getByRole("tab", { name: t("finances.expenses") }));
    await user.click(await screen.findByRole("button", { name: view_button("expense") }));
    await user.click(await screen.findByRole("button", { name: t("finances.delete") }));
    await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: t("finances.deleteTitle.expense") }));
    expect(await screen.findByText(t("errors.EXPENSE_HAS_ATTACHMENTS"))).toBeTruthy();
    expect(shell.calls_of("expense_delete")).toHaveLength(1);
  });

  it.each([
    ["payment", "payment_save", "finances.savePayment", a_payment("p9", "k1", "c1", 5_000)],
    ["expense", "expense_save", "finances.saveExpense", an_expense("e9", "k1", 5_000)],
  ] as const)("a failed %s save keeps the dialog and what was typed under an alert; the next save closes it", async (kind, command, save_label, saved) => {
    let failures = 1;
    const shell = office_shell()
      .on("payment_list", [])
      .on("expense_list", [])
      .on(command, () => {
        if (failures-- > 0) throw app_error("OPERATION_FAILED");
        return saved;
      });
    const user = userEvent.setup();
    in_router(<FinancesPage />, "/finances?case=k1");
    if (kind === "expense") await user.click(screen.getByRole("tab", { name: t("finances.expenses") }));
    await user.click(await screen.findByRole("button", { name: t(`finances.add.${kind}`) }));
    const dialog = await screen.findByRole("dialog");
    const amount = within(dialog).getByLabelText(t("finances.amount"), { exact: false }) as HTMLInputElement;
    await user.type(amount, "50");
    if (kind === "payment") await waitFor(() => expect((within(dialog).getByLabelText(t("finances.payer"), { exact: false }) as HTMLInputElement).value).toBe("Mona"));
    await user.click(within(dialog).getByRole("button", { name: t(save_label) }));
    expect(await within(dialog).findByText(t("cases.detail.entrySaveError"))).toBeTruthy();
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(amount.value).toBe("50");
    await user.click(within(dialog).getByRole("button", { name: t(save_label) }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(shell.calls_of(command)).toHaveLength(2);
  });
});

describe("account tabs", () => {
  it("the case tab saves its fee in minor units; an archived case shows its money read-only", async () => {
    const shell = office_shell().on("payment_list", []).on("expense_list", []).on("fee_agreement_save", (args: Record<string, unknown>) => args.input);
    const user = userEvent.setup();
    const { unmount } = in_router(<CaseAccountTab caseId="k1" archived={false} />);
    const amount = await screen.findByLabelText(t("cases.detail.feeLabel"), { exact: false });
    await user.clear(amount);
    await user.type(amount, "15,000.50");
    await user.click(screen.getByRole("button", { name: t("cases.detail.feeSave") }));
    await waitFor(() => expect(shell.calls_of("fee_agreement_save")).toHaveLength(1));
    expect(shell.calls_of("fee_agreement_save")[0]?.args).toEqual({ input: { caseId: "k1", amountMinor: 1_500_050 } });
    unmount();

    in_router(<CaseAccountTab caseId="k3" archived />);
    expect(await screen.findByText(t("cases.detail.archivedNotice"))).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("cases.detail.feeSave") })).toBeNull();
    expect(screen.queryByRole("button", { name: t("cases.detail.addPayment") })).toBeNull();
  });

  it("the client card shows its three figures and leads to its entries", async () => {
    office_shell();
    in_router(<ClientAccountCard clientId="c1" />);
    expect(await screen.findByText(t("clients.detail.net"))).toBeTruthy();
    expect(screen.getByRole("link", { name: t("clients.detail.openLedger") }).getAttribute("href")).toBe("/finances?client=c1");
  });
});
