import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import type { AttachmentRecord, CaseListItem, ExpenseRecord } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell, type FakeShell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { file_mark_for } from "./api/attachments";
import { AttachmentsPanel, type AttachmentsPanelProps } from "./attachments-panel";
import { DocumentsPage } from "./documents-page";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);

const CASE_ID = "11111111-1111-4111-8111-111111111111";
const ARCHIVED_CASE = "22222222-2222-4222-8222-222222222222";
const EXPENSE_ID = "33333333-3333-4333-8333-333333333333";

function a_case(id: string, number: string, archived = false): CaseListItem {
  return {
    id,
    internalNumber: number,
    officialNumber: null,
    officialYear: null,
    judicialYear: null,
    status: "ACTIVE",
    clientNames: ["منى"],
    archivedAt: archived ? "2026-01-01T00:00:00Z" : null,
    courtName: null,
    nextHearingDate: null,
  };
}

function a_record(id: string, extra: Partial<AttachmentRecord> = {}): AttachmentRecord {
  return {
    id,
    clientId: null,
    caseId: CASE_ID,
    powerOfAttorneyId: null,
    expenseId: null,
    originalFilename: "Contract.pdf",
    storedFilename: `${id}.pdf`,
    relativePath: `${id}.pdf`,
    category: "CASE_FILE",
    description: null,
    documentDate: "2026-11-15",
    mimeType: null,
    fileSizeBytes: 2048,
    sha256: "0".repeat(64),
    createdAt: "2026-01-01T00:00:00Z",
    updatedAt: "2026-01-01T00:00:00Z",
    ...extra,
  };
}

const EXPENSE: ExpenseRecord = {
  id: EXPENSE_ID,
  caseId: ARCHIVED_CASE,
  clientId: null,
  amountMinor: 100,
  expenseDate: "2026-01-01",
  expenseType: "OTHER",
  notes: null,
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt: "2026-01-01T00:00:00Z",
};

function shell_with(rows: AttachmentRecord[]): FakeShell {
  return install_fake_shell()
    .on("attachment_list", rows)
    .on("case_list", [a_case(CASE_ID, "K-1"), a_case(ARCHIVED_CASE, "K-2", true)])
    .on("client_list", [])
    .on("power_of_attorney_list", [])
    .on("expense_list", [EXPENSE]);
}

function Location() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

function render_at(path: string, element = <DocumentsPage />) {
  const user = userEvent.setup();
  const view = render_with_client(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/attachments" element={element} />
        <Route path="*" element={element} />
      </Routes>
      <Location />
    </MemoryRouter>,
  );
  return { ...view, user };
}

const panel = (props: Partial<AttachmentsPanelProps> = {}) => <AttachmentsPanel owner={{ caseId: CASE_ID }} {...props} />;
const location = () => screen.getByTestId("location").textContent;

describe("file marks", () => {
  it.each([
    ["Contract.pdf", "PDF"],
    ["scan.JPEG", "JPEG"],
    ["archive.tar.gz", "GZ"],
    ["notes", undefined],
    ["x.docxxx", undefined],
    ["x.pd-f", undefined],
    ["x.", undefined],
  ])("%s shows %s", (name, mark) => expect(file_mark_for(name)).toBe(mark));
});

describe("attachments panel", () => {
  it("lists the rows with category, date, size and description, and is empty without any", async () => {
    shell_with([a_record("a", { description: "نسخة موقعة" })]);
    render_at("/", panel());
    const row = (await screen.findByText("Contract.pdf")).closest("li") as HTMLElement;
    expect(within(row).getByText("PDF")).toBeTruthy();
    expect(row.textContent).toContain(t("documents.categories.CASE_FILE"));
    expect(row.textContent).toContain("15/11/2026");
    expect(row.textContent).toContain("نسخة موقعة");
    shell_with([]);
    render_at("/", panel({ owner: { clientId: "c" } }));
    expect(await screen.findByText(t("documents.empty"))).toBeTruthy();
  });

  it("adds a picked file with the owner and the typed details; a cancelled dialog changes nothing", async () => {
    const shell = shell_with([]).on("attachment_select_source", { sourceToken: "tok-1", filename: "عقد.pdf" }).on("attachment_add", a_record("n"));
    const { user } = render_at("/", panel());
    await user.click(await screen.findByRole("button", { name: t("documents.add") }));
    const save = screen.getByRole("button", { name: t("documents.save") }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    await user.click(screen.getByRole("button", { name: t("documents.pick") }));
    expect(await screen.findByText("عقد.pdf")).toBeTruthy();

    shell.on("attachment_select_source", () => {
      throw app_error("OPERATION_CANCELLED");
    });
    await user.click(screen.getByRole("button", { name: t("documents.pick") }));
    await waitFor(() => expect(shell.calls_of("attachment_select_source")).toHaveLength(2));
    expect(screen.getByText("عقد.pdf")).toBeTruthy();
    expect(screen.queryByText(t("documents.pickError"))).toBeNull();

    await user.selectOptions(screen.getByLabelText(t("documents.category")), "EVIDENCE");
    await user.type(screen.getByLabelText(t("documents.description")), " صور ");
    await user.click(save);
    await waitFor(() => expect(shell.calls_of("attachment_add")).toHaveLength(1));
    expect(shell.calls_of("attachment_add")[0]?.args).toEqual({ input: { caseId: CASE_ID, sourceToken: "tok-1", category: "EVIDENCE", description: " صور " } });
    await waitFor(() => expect(screen.queryByRole("button", { name: t("documents.save") })).toBeNull());
  });

  it.each([
    ["ATTACHMENT_SOURCE_MISSING", "documents.sourceMissing"],
    ["CASE_ARCHIVED", "documents.copyError"],
  ])("a failed add (%s) keeps the fields, forgets the file and says %s", async (code, text) => {
    shell_with([])
      .on("attachment_select_source", { sourceToken: "tok", filename: "a.pdf" })
      .on("attachment_add", () => {
        throw app_error(code);
      });
    const { user } = render_at("/", panel());
    await user.click(await screen.findByRole("button", { name: t("documents.add") }));
    await user.click(screen.getByRole("button", { name: t("documents.pick") }));
    await screen.findByText("a.pdf");
    await user.type(screen.getByLabelText(t("documents.description")), "x");
    await user.click(screen.getByRole("button", { name: t("documents.save") }));
    expect(await screen.findByText(t(text))).toBeTruthy();
    expect((screen.getByLabelText(t("documents.description")) as HTMLInputElement).value).toBe("x");
    expect(screen.getByText(t("documents.noFile"))).toBeTruthy();
    expect((screen.getByRole("button", { name: t("documents.save") }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("edits the details and leaves an emptied description out", async () => {
    const shell = shell_with([a_record("a", { description: "old" })]).on("attachment_update", a_record("a"));
    const { user } = render_at("/", panel());
    await user.click(await screen.findByRole("button", { name: t("documents.editAria", { name: "Contract.pdf" }) }));
    const description = screen.getByLabelText(t("documents.description")) as HTMLInputElement;
    expect(description.value).toBe("old");
    await user.clear(description);
    await user.click(screen.getByRole("button", { name: t("records.saveEdits") }));
    await waitFor(() => expect(shell.calls_of("attachment_update")).toHaveLength(1));
    expect(shell.calls_of("attachment_update")[0]?.args).toEqual({ input: { id: "a", category: "CASE_FILE", documentDate: "2026-11-15" } });
  });

  it.each(["ar", "en"])("in %s every row button's accessible name begins with the text it shows", async (language) => {
    await i18n.changeLanguage(language);
    try {
      shell_with([a_record("a")]);
      render_at("/", panel());
      const row = (await screen.findByText("Contract.pdf")).closest("li") as HTMLElement;
      const buttons = within(row).getAllByRole("button");
      expect(buttons.map((button) => button.textContent)).toEqual([t("documents.open"), t("documents.reveal"), t("records.edit"), t("documents.remove")]);
      for (const button of buttons) {
        const name = button.getAttribute("aria-label") ?? "";
        expect(name.startsWith(button.textContent ?? ""), `"${name}" begins with "${button.textContent}"`).toBe(true);
        expect(name).toContain("Contract.pdf");
      }
    } finally {
      await i18n.changeLanguage("ar");
    }
  });

  it("opens, reveals and removes; each failure has its own text", async () => {
    const shell = shell_with([a_record("a")])
      .on("attachment_open", () => {
        throw app_error("ATTACHMENT_SOURCE_MISSING");
      })
      .on("attachment_reveal", null)
      .on("attachment_remove", () => {
        throw app_error("OPERATION_FAILED");
      });
    const { user } = render_at("/", panel());
    await user.click(await screen.findByRole("button", { name: t("documents.openAria", { name: "Contract.pdf" }) }));
    expect(await screen.findByText(t("documents.openError"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("documents.revealAria", { name: "Contract.pdf" }) }));
    await waitFor(() => expect(screen.queryByText(t("documents.openError"))).toBeNull());
    expect(shell.calls_of("attachment_reveal")[0]?.args).toEqual({ id: "a" });

    await user.click(screen.getByRole("button", { name: t("documents.removeAria", { name: "Contract.pdf" }) }));
    await user.click(screen.getByRole("button", { name: t("documents.removeTitle") }));
    expect(await screen.findByText(t("documents.removeError"))).toBeTruthy();
    shell.on("attachment_remove", null).on("attachment_list", []);
    await user.click(screen.getByRole("button", { name: t("documents.removeTitle") }));
    expect(await screen.findByText(t("documents.empty"))).toBeTruthy();
  });

  it("rows of an archived case, or of an expense of one, can be opened but not changed", async () => {
    shell_with([
      a_record("a", { caseId: ARCHIVED_CASE, originalFilename: "old.pdf" }),
      a_record("b", { caseId: null, expenseId: EXPENSE_ID, originalFilename: "receipt.pdf" }),
      a_record("c", { originalFilename: "live.pdf" }),
    ]);
    render_at("/", panel({ owner: {}, allowAdd: false, showOwner: true }));
    await screen.findByText("live.pdf");
    await waitFor(() => expect(screen.queryByRole("button", { name: t("documents.editAria", { name: "old.pdf" }) })).toBeNull());
    for (const name of ["old.pdf", "receipt.pdf"]) {
      expect(screen.getByRole("button", { name: t("documents.openAria", { name }) })).toBeTruthy();
      expect(screen.queryByRole("button", { name: t("documents.removeAria", { name }) })).toBeNull();
    }
    expect(await screen.findByRole("button", { name: t("documents.editAria", { name: "live.pdf" }) })).toBeTruthy();
    expect(screen.getByText(t("documents.owner.expense"))).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("documents.add") })).toBeNull();
  });

  it("names each row's record as a link to it, with the record's number or name once known", async () => {
    const CLIENT_ID = "44444444-4444-4444-8444-444444444444";
    const POA_ID = "55555555-5555-4555-8555-555555555555";
    shell_with([
      a_record("a", { originalFilename: "case.pdf" }),
      a_record("b", { caseId: null, clientId: CLIENT_ID, originalFilename: "client.pdf" }),
      a_record("c", { caseId: null, powerOfAttorneyId: POA_ID, originalFilename: "poa.pdf" }),
    ]).on("client_list", [{ id: CLIENT_ID, internalNumber: "C-9", fullName: "منى سالم", primaryPhone: null, archivedAt: null }]);
    render_at("/", panel({ owner: {}, allowAdd: false, showOwner: true }));
    const cases: [string, string, string][] = [
      ["case.pdf", `${t("documents.owner.case")} K-1`, `/cases/${CASE_ID}`],
      ["client.pdf", `${t("documents.owner.client")} منى سالم`, `/clients/${CLIENT_ID}`],
      ["poa.pdf", t("documents.owner.poa"), `/powers-of-attorney/${POA_ID}`],
    ];
    for (const [file, name, to] of cases) {
      const row = (await screen.findByText(file)).closest("li") as HTMLElement;
      const link = await within(row).findByRole("link", { name });
      expect(link.getAttribute("href")).toBe(to);
    }
  });
});

describe("documents screen", () => {
  it("unscoped: every document, no add in the panel, the owner chooser leads to a scoped add", async () => {
    const shell = shell_with([a_record("a")]);
    const { user } = render_at("/attachments?add=1");
    expect(await screen.findByRole("heading", { name: t("documents.pageAll") })).toBeTruthy();
    expect(await screen.findByText("Contract.pdf")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: t("documents.add") })).toHaveLength(1);
    expect(screen.queryByText(t("documents.pick"))).toBeNull();
    expect(shell.calls_of("attachment_list")[0]?.args).toEqual({ input: {} });

    await user.click(screen.getByRole("button", { name: t("documents.add") }));
    const continue_button = screen.getByRole("button", { name: t("documents.chooseOwnerContinue") }) as HTMLButtonElement;
    expect(continue_button.disabled).toBe(true);
    await user.click(screen.getByRole("combobox"));
    await user.click(await screen.findByRole("option", { name: /K-1/ }));
    await user.click(continue_button);
    // The add dialog opens once, and the address keeps only the record.
    expect(await screen.findByRole("button", { name: t("documents.pick") })).toBeTruthy();
    await waitFor(() => expect(location()).toBe(`/attachments?case=${CASE_ID}`));
    expect(screen.getByRole("heading", { name: t("documents.pageScoped"), hidden: true })).toBeTruthy();
  });

  it("an add request before the case list is known lapses", async () => {
    const shell = shell_with([]).hold("case_list");
    render_at(`/attachments?case=${CASE_ID}&add=1`);
    await waitFor(() => expect(location()).toBe(`/attachments?case=${CASE_ID}`));
    shell.release("case_list");
    expect(await screen.findByText(t("documents.empty"))).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("documents.pick") })).toBeNull();
  });
});
