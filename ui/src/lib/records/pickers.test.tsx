import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useForm } from "react-hook-form";
import { QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import type { CaseDetail } from "@/lib/commands/types";
import { app_error, install_fake_shell, type FakeShell } from "@/testing/fake-shell";
import { render_with_client, test_query_client } from "@/testing/render";
import { reset_to_locked } from "@/lib/commands/cache";
import { useArchiveCase, useUpdateCase } from "./cases";
import { useSavePowerOfAttorney } from "./powers-of-attorney";
import * as search from "@/lib/format/search";
import { i18n } from "@/lib/i18n";
import { render_at } from "@/testing/route";
import { FieldSuggestions, NoCasesPrompt, merge_suggestions } from "./pickers";

function office(shell: FakeShell, cases: Array<Partial<CaseDetail> & { id: string }>): FakeShell {
  const details = new Map(cases.map((c) => [c.id, { clients: [], ...c }]));
  return shell
    .on("case_list", () => cases.map((c) => ({ id: c.id, courtName: c.courtName ?? null })))
    .on("case_get", (args: Record<string, unknown>) => details.get(String(args.id)));
}

function with_offices(shell: FakeShell, offices: Array<{ id: string; notaryOffice: string | null }>): FakeShell {
  const details = new Map(offices.map((p) => [p.id, p]));
  return shell
    .on("power_of_attorney_list", () => offices.map((p) => ({ id: p.id })))
    .on("power_of_attorney_get", (args: Record<string, unknown>) => ({ clients: [], lawyers: [], caseIds: [], ...details.get(String(args.id)) }));
}

function options(): string[] {
  return within(screen.getByRole("listbox")).getAllByRole("option").map((option) => option.textContent ?? "");
}

describe("merge_suggestions", () => {
  it("keeps stored values, then standard answers, then the current value, once each and none empty", () => {
    expect(merge_suggestions(["مدعٍ", "وكيل", "", "وكيل"], ["مدعٍ", "متهم"], "وكيل")).toEqual(["مدعٍ", "وكيل", "متهم"]);
    expect(merge_suggestions([], [], "  ")).toEqual([]);
    expect(merge_suggestions([], [], "جديد")).toEqual(["جديد"]);
  });
});

describe("FieldSuggestions", () => {
  it("reads nothing when it appears and the stored values when its list first opens", async () => {
    const shell = office(install_fake_shell(), [
      { id: "a", caseType: "مدني", courtName: "شمال القاهرة" },
      { id: "b", caseType: "جنح" },
      { id: "c", caseType: "مدني" },
    ]);
    render_with_client(<FieldSuggestions kind="caseType" name="caseType" aria-label="type" defaultValue="" />);
    expect(shell.calls).toEqual([]);
    await userEvent.click(screen.getByRole("combobox"));
    await waitFor(() => expect(options()).toEqual(["مدني", "جنح"]));
    expect(shell.calls_of("case_get")).toHaveLength(3);
  });

  it("shares one read of the case details between the kinds, and opens later lists without a command", async () => {
    const shell = office(install_fake_shell(), [
      { id: "a", caseType: "مدني", circuitName: "الدائرة ٣", courtName: "الجيزة", clients: [{ legalCapacity: "مدعٍ" } as CaseDetail["clients"][number]] },
    ]);
    const client = test_query_client();
    const { unmount } = render_with_client(
      <>
        <FieldSuggestions kind="caseType" name="caseType" aria-label="type" />
        <FieldSuggestions kind="circuitName" name="circuitName" aria-label="circuit" />
        <FieldSuggestions kind="courtName" name="courtName" aria-label="court" />
      </>,
      client,
    );
    await userEvent.click(screen.getByLabelText("type"));
    await waitFor(() => expect(options()).toEqual(["مدني"]));
    await userEvent.click(screen.getByLabelText("circuit"));
    await waitFor(() => expect(options()).toEqual(["الدائرة ٣"]));
    await userEvent.click(screen.getByLabelText("court"));
    await waitFor(() => expect(options()).toEqual(["الجيزة"]));
    unmount();
    const before = shell.calls.length;
    render_with_client(<FieldSuggestions kind="legalCapacity" name="legalCapacity" aria-label="capacity" />, client);
    await userEvent.click(screen.getByLabelText("capacity"));
    expect(options()[0]).toBe("مدعٍ");
    expect(options()).toContain("متهم");
    expect(shell.calls.length).toBe(before);
    expect(shell.calls_of("case_list")).toHaveLength(1);
  });

  it("after a case write offers its new values, reading again only the list", async () => {
    const shell = office(install_fake_shell(), [
      { id: "a", caseType: "مدني" },
      { id: "b", caseType: "جنح" },
    ]);
    const client = test_query_client();
    render_with_client(<FieldSuggestions kind="caseType" name="caseType" aria-label="type" />, client);
    await userEvent.click(screen.getByLabelText("type"));
    await waitFor(() => expect(options()).toEqual(["مدني", "جنح"]));
    await userEvent.keyboard("{Escape}");

    shell.on("case_update", { id: "a", caseType: "أسرة", clients: [] });
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    const { result } = renderHook(() => useUpdateCase(), { wrapper });
    await act(() => result.current.mutateAsync({ id: "a", internalNumber: "1", status: "ACTIVE", clients: [] }));
    await userEvent.click(screen.getByLabelText("type"));
    await waitFor(() => expect(options()).toEqual(["أسرة", "جنح"]));
    expect(shell.calls_of("case_get")).toHaveLength(2);
    expect(shell.calls_of("case_list")).toHaveLength(2);
  });

  it("offers the court names from the case list alone, without reading any case", async () => {
    const shell = office(install_fake_shell(), [
      { id: "a", courtName: "الجيزة" },
      { id: "b", courtName: null },
      { id: "c", courtName: "الجيزة" },
      { id: "d", courtName: "شمال القاهرة" },
    ]);
    render_with_client(<FieldSuggestions kind="courtName" name="courtName" aria-label="court" />);
    await userEvent.click(screen.getByLabelText("court"));
    await waitFor(() => expect(options()).toEqual(["الجيزة", "شمال القاهرة"]));
    expect(shell.calls_of("case_get")).toHaveLength(0);
  });

  // Beside the case update above: a write that takes a record out of the list,
  // and one of the other source, refresh their kinds too, and the record each
  // write answered is not read again.
  it.each([
    {
      write: "a case archived (it leaves the list)",
      kind: "caseType" as const,
      before: ["مدني", "جنح"],
      after: ["جنح"],
      run: async (shell: FakeShell, wrapper: (p: { children: ReactNode }) => ReactNode) => {
        shell.on("case_archive", { id: "a", caseType: "مدني", clients: [], archivedAt: "2026-01-01T00:00:00Z" });
        shell.on("case_list", () => [{ id: "b", courtName: null }]);
        const { result } = renderHook(() => useArchiveCase(), { wrapper });
        await act(() => result.current.mutateAsync("a"));
      },
      reads: "case_get",
    },
    {
      write: "a power of attorney saved",
      kind: "notaryOffice" as const,
      before: ["توثيق الدقي", "توثيق العباسية"],
      after: ["توثيق الجيزة", "توثيق العباسية"],
      run: async (shell: FakeShell, wrapper: (p: { children: ReactNode }) => ReactNode) => {
        shell.on("power_of_attorney_update", { id: "p", internalSequence: "1", notaryOffice: "توثيق الجيزة", clients: [], lawyers: [], caseIds: [] });
        const { result } = renderHook(() => useSavePowerOfAttorney(), { wrapper });
        await act(() => result.current.mutateAsync({ id: "p", internalSequence: "1", clientIds: [], lawyers: [] }));
      },
      reads: "power_of_attorney_get",
    },
  ])("after $write the list offers the new values, reading no record again", async ({ kind, before, after, run, reads }) => {
    const shell = with_offices(
      office(install_fake_shell(), [
        { id: "a", caseType: "مدني" },
        { id: "b", caseType: "جنح" },
      ]),
      [
        { id: "p", notaryOffice: "توثيق الدقي" },
        { id: "q", notaryOffice: "توثيق العباسية" },
      ],
    );
    const client = test_query_client();
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    render_with_client(<FieldSuggestions kind={kind} name={kind} aria-label="field" />, client);
    await userEvent.click(screen.getByLabelText("field"));
    await waitFor(() => expect(options()).toEqual(before));
    await userEvent.keyboard("{Escape}");
    const read_before = shell.calls_of(reads).length;

    await run(shell, wrapper);
    await userEvent.click(screen.getByLabelText("field"));
    await waitFor(() => expect(options()).toEqual(after));
    expect(shell.calls_of(reads)).toHaveLength(read_before);
  });

  it("forgets every value at a lock and reads them again in the next session", async () => {
    const shell = office(install_fake_shell(), [{ id: "a", caseType: "مدني" }]).on("app_get_status", { initialized: true, unlocked: false, vaultState: "LOCKED" });
    const client = test_query_client();
    const { unmount } = render_with_client(<FieldSuggestions kind="caseType" name="caseType" aria-label="type" />, client);
    await userEvent.click(screen.getByLabelText("type"));
    await waitFor(() => expect(options()).toEqual(["مدني"]));
    unmount();
    await reset_to_locked(client);

    render_with_client(<FieldSuggestions kind="caseType" name="caseType" aria-label="type" />, client);
    await userEvent.click(screen.getByLabelText("type"));
    await waitFor(() => expect(options()).toEqual(["مدني"]));
    expect(shell.calls_of("case_get")).toHaveLength(2);
  });

  it("stays a free-text field with its own value when the values cannot be read", async () => {
    install_fake_shell().on("case_list", () => {
      throw app_error("OPERATION_BUSY");
    });
    render_with_client(<FieldSuggestions kind="caseType" name="caseType" aria-label="type" defaultValue="عمال" />);
    await userEvent.click(screen.getByLabelText("type"));
    await waitFor(() => expect(options()).toEqual(["عمال"]));
    await userEvent.type(screen.getByLabelText("type"), "ي");
    expect(screen.getByLabelText("type")).toHaveProperty("value", "عمالي");
  });

  it("reports typed and picked text to a form as an ordinary input", async () => {
    office(install_fake_shell(), [{ id: "a", caseType: "مدني" }, { id: "b", caseType: "مدنى كلي" }]);
    let values: Record<string, string> = {};
    function Form() {
      const form = useForm({ defaultValues: { caseType: "" } });
      return (
        <form onSubmit={form.handleSubmit((v) => void (values = v))}>
          <FieldSuggestions kind="caseType" aria-label="type" {...form.register("caseType")} />
          <button type="submit">save</button>
        </form>
      );
    }
    render_with_client(<Form />);
    const field = screen.getByLabelText("type");
    await userEvent.type(field, "مدن");
    // The typed text is offered last, and the letters match folded (ى as ي).
    await waitFor(() => expect(options()).toEqual(["مدني", "مدنى كلي", "مدن"]));
    expect(field.getAttribute("aria-activedescendant")).toBeNull();
    await userEvent.keyboard("{ArrowDown}{ArrowDown}");
    // The field names the option the arrows are on, as a screen reader hears it.
    const active = document.getElementById(field.getAttribute("aria-activedescendant") ?? "");
    expect(active?.getAttribute("aria-selected")).toBe("true");
    expect(active?.textContent).toBe("مدنى كلي");
    await userEvent.keyboard("{Enter}");
    expect(field).toHaveProperty("value", "مدنى كلي");
    expect(field.getAttribute("aria-activedescendant")).toBeNull();
    await userEvent.click(screen.getByText("save"));
    await waitFor(() => expect(values).toEqual({ caseType: "مدنى كلي" }));
  });
});

describe("FieldSuggestions' filter", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  const COURTS = ["محكمة الإسكندرية", "محكمة شمال القاهرة", "محكمة جنوب الجيزة", "Cairo Economic Court", "محكمة الأسرة بمصر الجديدة"];
  const with_courts = (courts: string[]) => office(install_fake_shell(), courts.map((courtName, index) => ({ id: `c${index}`, courtName })));

  it.each([
    ["الاسكندريه", ["محكمة الإسكندرية", "الاسكندريه"]],
    ["CAIRO", ["Cairo Economic Court", "CAIRO"]],
    ["محكمه", ["محكمة الإسكندرية", "محكمة شمال القاهرة", "محكمة جنوب الجيزة", "محكمة الأسرة بمصر الجديدة", "محكمه"]],
    ["الاسره", ["محكمة الأسرة بمصر الجديدة", "الاسره"]],
    ["محكمة الإسكندرية", ["محكمة الإسكندرية"]],
  ])("typing %s offers the matching values in their order, the typed text last", async (typed, expected) => {
    with_courts(COURTS);
    render_with_client(<FieldSuggestions kind="courtName" name="courtName" aria-label="court" />);
    await userEvent.click(screen.getByLabelText("court"));
    await waitFor(() => expect(options()).toEqual(COURTS));
    await userEvent.type(screen.getByLabelText("court"), typed);
    expect(options()).toEqual(expected);
  });

  it("folds the stored values once per answer, and only the typed text on each keystroke", async () => {
    const courts = Array.from({ length: 400 }, (_, index) => `محكمة رقم ${index + 1}`);
    with_courts(courts);
    const fold = vi.spyOn(search, "fold_arabic_for_search");
    render_with_client(<FieldSuggestions kind="courtName" name="courtName" aria-label="court" />);
    await userEvent.click(screen.getByLabelText("court"));
    await waitFor(() => expect(options()).toHaveLength(400));
    const opened = fold.mock.calls.length;
    await userEvent.type(screen.getByLabelText("court"), "رقم 12");
    expect(options()).toEqual(["محكمة رقم 12", "محكمة رقم 120", "محكمة رقم 121", "محكمة رقم 122", "محكمة رقم 123", "محكمة رقم 124", "محكمة رقم 125", "محكمة رقم 126", "محكمة رقم 127", "محكمة رقم 128", "محكمة رقم 129", "رقم 12"]);
    // Six keystrokes fold the filter and the typed text, a few texts each, and no stored value again.
    expect(fold.mock.calls.length - opened).toBeLessThanOrEqual(6 * 4);
    const folded = fold.mock.calls.map(([text]) => text);
    expect(courts.filter((court) => folded.filter((text) => text === court).length !== 1)).toEqual([]);
  });
});

describe("NoCasesPrompt", () => {
  it.each([
    ["dashboard.addCase", "/cases/new"],
    ["common.cancel", "/calendar"],
  ])("%s ends the form and leads to %s", async (button, path) => {
    let cancelled = 0;
    const { user, location } = render_at("/calendar", "/calendar", <NoCasesPrompt onCancel={() => (cancelled += 1)} />);
    expect(screen.getByText(i18n.t("agenda.noCasesTitle"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: i18n.t(button) }));
    expect(cancelled).toBe(1);
    expect(location()).toBe(path);
  });
});
