import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import { Link } from "react-router";
import type { CaseListItem, ClientListItem } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { install_fake_shell } from "@/testing/fake-shell";
import { test_query_client } from "@/testing/render";
import { render_at } from "@/testing/route";
import { case_form_schema, EMPTY_CASE_FORM, parse_year_text } from "./case-form";
import { CaseListPage } from "./case-list-page";
import { CaseNewPage } from "./case-new-page";

const t = (key: string) => i18n.t(key);

const CLIENTS: ClientListItem[] = [{ id: "k1", internalNumber: "1", fullName: "أحمد علي", primaryPhone: null, archivedAt: null }];
const CASES: CaseListItem[] = [
  { id: "c1", internalNumber: "15/2026", officialNumber: null, officialYear: null, judicialYear: null, status: "ACTIVE", clientNames: ["أحمد علي"], archivedAt: null, courtName: null, nextHearingDate: null },
  { id: "c2", internalNumber: "16/2026", officialNumber: "44", officialYear: 2026, judicialYear: null, status: "CLOSED", clientNames: [], archivedAt: "2026-01-01T00:00:00Z", courtName: "الجيزة", nextHearingDate: "2000-01-01" },
];

describe("the case form's rules", () => {
  const issues = (values: Partial<typeof EMPTY_CASE_FORM>) => {
    const result = case_form_schema.safeParse({ ...EMPTY_CASE_FORM, internalNumber: "1", ...values });
    return result.success ? [] : result.error.issues.map((issue) => `${issue.path.join(".")}:${issue.message.startsWith("Invalid") || issue.message.startsWith("Too") ? "invalid" : issue.message}`);
  };

  it.each([
    [{}, []],
    [{ officialYear: "2026" }, ["officialNumber:NUMBER_REQUIRED_WITH_YEAR"]],
    [{ judicialYear: "89" }, ["officialNumber:NUMBER_REQUIRED_WITH_YEAR"]],
    [{ officialNumber: "12", officialYear: "٢٠٢٦" }, []],
    [{ officialNumber: "12", officialYear: "20a6" }, ["officialYear:invalid"]],
    [{ officialNumber: "12", officialYear: "1799" }, ["officialYear:invalid"]],
    [{ officialNumber: "12", officialYear: "9999", judicialYear: "0" }, ["judicialYear:invalid"]],
    [{ filedOn: "2026-03-02", closedOn: "2026-03-01" }, ["closedOn:CLOSED_BEFORE_FILED"]],
    [{ filedOn: "2026-02-30" }, ["filedOn:INVALID_DATE"]],
    [{ internalNumber: "  " }, ["internalNumber:invalid"]],
  ] as const)("%j gives %j", (values, expected) => {
    expect(issues(values)).toEqual(expected);
  });

  it("reads years in any digits, empty as absent and anything else as not a number", () => {
    expect([parse_year_text("٢٠٢٦"), parse_year_text(" "), parse_year_text(2026)]).toEqual([2026, undefined, 2026]);
    expect(parse_year_text("2026x")).toBeNaN();
  });
});

describe("the new-case page", () => {
  it("creates a client from the picker, labels it with the saved name, and saves the case with the suggested number", async () => {
    const shell = install_fake_shell()
      .on("client_list", CLIENTS)
      .on("case_list", CASES)
      .on("client_create", { id: "k2", internalNumber: "2", fullName: "منى عادل حسن", primaryPhone: "", archivedAt: null })
      .on("case_create", { id: "c3", clients: [] });
    const { user, location } = render_at("/cases/new?client=k1", "/cases/new", <CaseNewPage />);
    const number = screen.getByLabelText(new RegExp(t("cases.fields.caseNumber")));
    await waitFor(() => expect(number).toHaveProperty("value", "17/2026"));

    await user.type(screen.getByPlaceholderText(t("cases.form.clientSearch")), "منى");
    await user.click(screen.getAllByRole("button", { name: new RegExp(t("cases.form.addClientLink")) })[0] as HTMLElement);
    const dialog = await screen.findByRole("dialog");
    const name = within(dialog).getByLabelText(new RegExp(t("clients.fields.fullName")));
    expect(name).toHaveProperty("value", "منى");
    await user.type(name, " عادل حسن");
    await user.click(within(dialog).getByRole("button", { name: t("poa.saveClientAndLink") }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByText("منى عادل حسن")).toBeTruthy();

    await user.click(screen.getByRole("button", { name: t("cases.save") }));
    await waitFor(() => expect(location()).toBe("/cases/c3"));
    expect(shell.calls_of("case_create")[0]?.args).toEqual({
      input: { internalNumber: "17/2026", status: "ACTIVE", clients: [{ clientId: "k1" }, { clientId: "k2" }] },
    });
  });

  it("keeps a client created just before, though the cached list did not hold it, and follows the address's client", async () => {
    const created: ClientListItem = { id: "k2", internalNumber: "2", fullName: "منى عادل", primaryPhone: null, archivedAt: null };
    const other: ClientListItem = { id: "k3", internalNumber: "3", fullName: "سلمى حسن", primaryPhone: null, archivedAt: null };
    const shell = install_fake_shell()
      .on("client_list", [...CLIENTS, created, other])
      .on("case_list", CASES)
      .on("case_create", { id: "c3", clients: [] });
    // The list as it was cached before the client was made; the create marked it stale.
    const client = test_query_client();
    client.setQueryData(QUERY_KEYS.clientList({ includeArchived: false }), CLIENTS);
    void client.invalidateQueries({ queryKey: QUERY_KEYS.clients, refetchType: "none" });
    const page = (
      <>
        <CaseNewPage />
        <Link to="/cases/new?client=k3">k3</Link>
      </>
    );
    const { user } = render_at("/cases/new?client=k2", "/cases/new", page, client);
    await waitFor(() => expect(screen.getByLabelText(new RegExp(t("cases.fields.caseNumber")))).toHaveProperty("value", "17/2026"));
    await waitFor(() => expect(shell.calls_of("client_list").length).toBeGreaterThan(0));
    await waitFor(() => expect(client.isFetching()).toBe(0));
    expect(screen.getByText(created.fullName)).toBeTruthy();

    // Another client named by the address takes the place of the first.
    await user.click(screen.getByRole("link", { name: "k3" }));
    await waitFor(() => expect(screen.getByText(other.fullName)).toBeTruthy());
    expect(screen.queryByText(created.fullName)).toBeNull();
    await user.click(screen.getByRole("button", { name: t("cases.save") }));
    await waitFor(() => expect(shell.calls_of("case_create")).toHaveLength(1));
    expect(shell.calls_of("case_create")[0]?.args.input).toMatchObject({ clients: [{ clientId: "k3" }] });
  });

  it("drops a preselected client that is not listed and asks for one", async () => {
    const shell = install_fake_shell().on("client_list", CLIENTS).on("case_list", []);
    const { user } = render_at("/cases/new?client=archived", "/cases/new", <CaseNewPage />);
    await screen.findByText(t("cases.form.clientsHint"));
    await waitFor(() => expect(screen.queryByText(t("cases.form.loadingClients"))).toBeNull());
    await user.click(screen.getByRole("button", { name: t("cases.save") }));
    expect(await screen.findByText(t("cases.form.clientsRequired"))).toBeTruthy();
    expect(shell.calls_of("case_create")).toEqual([]);
  });
});

describe("the case list", () => {
  it("sorts the status and official columns by the texts their cells show", async () => {
    install_fake_shell().on("case_list", CASES);
    const { user } = render_at("/cases", "/cases", <CaseListPage />);
    await screen.findAllByRole("row");
    const cells = (column: number) => screen.getAllByRole("row").slice(1).map((row) => within(row).getAllByRole("cell")[column]?.textContent ?? "");
    for (const [name, column] of [[t("cases.columns.status"), 5], [t("cases.columns.official"), 1]] as const) {
      const header = screen.getByRole("columnheader", { name: new RegExp(name) });
      await user.click(within(header).getByRole("button"));
      const ascending = cells(column);
      await user.click(within(header).getByRole("button"));
      // The two cases' texts differ, so the two directions give opposite orders.
      expect(cells(column)).toEqual([...ascending].reverse());
      expect(ascending[0]).not.toBe(ascending[1]);
      await user.click(within(header).getByRole("button"));
    }
  });

  it("keeps the back end's order, marks a past hearing and filters by status without a key for all", async () => {
    const shell = install_fake_shell().on("case_list", CASES);
    const { user } = render_at("/cases", "/cases", <CaseListPage />);
    const rows = await screen.findAllByRole("row");
    expect(rows.slice(1).map((row) => within(row).getAllByRole("cell")[0]?.textContent)).toEqual(["15/2026", "16/2026"]);
    expect(rows[2]?.querySelector(".pending-decision")?.textContent).toContain(t("cases.pendingDecision"));
    expect(rows[2]?.className).toContain("clickable-row");
    await user.selectOptions(screen.getByLabelText(t("cases.statusFilter")), "CLOSED");
    await user.selectOptions(screen.getByLabelText(t("cases.statusFilter")), "");
    await waitFor(() => expect(shell.calls_of("case_list")).toHaveLength(3));
    expect(shell.calls_of("case_list").map((call) => call.args.input)).toEqual([
      { includeArchived: false },
      { status: "CLOSED", includeArchived: false },
      { includeArchived: false },
    ]);
  });
});
