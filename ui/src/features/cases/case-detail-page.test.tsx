import { describe, expect, it } from "vitest";
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Route, Routes } from "react-router";
import type { CaseClientEntry } from "@/lib/commands/types";
import { add_days, today_iso } from "@/lib/format/dates";
import { i18n } from "@/lib/i18n";
import { install_fake_shell } from "@/testing/fake-shell";
import { render_at } from "@/testing/render";
import { PATIENT, case_detail, hearing, task } from "@/testing/schedule-fixtures";
import { CaseDetailPage } from "./case-detail-page";
import { entries_for_choice } from "./case-parties";

configure({ asyncUtilTimeout: PATIENT.timeout });
const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const today = today_iso();

function entry(clientId: string, legalCapacity: string | null, notes: string | null = null): CaseClientEntry {
  return { clientId, fullName: `موكل ${clientId}`, internalNumber: clientId, legalCapacity, powerOfAttorneyId: null, powerOfAttorney: null, notes };
}

function office(archived = false, hearings = [hearing({ id: "past", caseId: "c1", hearingDate: add_days(today, -2), hearingType: "مرافعة" })]) {
  const detail = case_detail({ id: "c1", internalNumber: "7/2027", courtName: "محكمة الجيزة", clients: [entry("k1", "مدعي")], archivedAt: archived ? "2027-01-02T00:00:00Z" : null });
  return install_fake_shell()
    .on("case_get", detail)
    .on("hearing_list", hearings)
    .on("task_list", [task({ id: "t1", title: "إعلان الخصم", caseId: "c1", dueDate: add_days(today, -1) }), task({ id: "t2", title: "تم", caseId: "c1", completed: true })])
    .on("case_list", [])
    .on("client_list", [])
    .on("case_archive", { ...detail, archivedAt: "2027-01-02T00:00:00Z" });
}

function open_case() {
  return render_at(
    "/cases/c1",
    <Routes>
      <Route path="/cases/:id" element={<CaseDetailPage />} />
    </Routes>,
  );
}

describe("case page", () => {
  it("asks for the case's hearings and tasks with the case itself, the case first, and draws the summary once all three are in", async () => {
    const shell = office().hold("case_get");
    open_case();
    await waitFor(() => expect(shell.calls_of("task_list")).toHaveLength(1));
    expect(shell.calls.map((call) => call.cmd).filter((cmd) => ["case_get", "hearing_list", "task_list"].includes(cmd))).toEqual(["case_get", "hearing_list", "task_list"]);
    expect(shell.calls_of("hearing_list")[0]?.args).toEqual({ input: { caseId: "c1" } });
    expect(shell.calls_of("task_list")[0]?.args).toEqual({ input: { view: "ALL", referenceDate: "9999-12-31", caseId: "c1" } });
    shell.release("case_get");
    expect(await screen.findByRole("heading", { name: t("cases.detail.awaitingDecision") })).toBeTruthy();
    // The summary's own reads found the answers already asked for.
    expect(shell.calls_of("hearing_list")).toHaveLength(1);
    expect(shell.calls_of("task_list")).toHaveLength(1);
  });

  it("calls a past scheduled hearing one awaiting its decision and offers the decision there", async () => {
    office();
    open_case();
    expect(await screen.findByRole("heading", { name: t("cases.detail.awaitingDecision") })).toBeTruthy();
    expect(screen.getByRole("button", { name: t("agenda.recordDecision") })).toBeTruthy();
  });

  it("offers a future hearing's decision only in the hearings tab", async () => {
    office(false, [hearing({ id: "soon", caseId: "c1", hearingDate: add_days(today, 3) })]);
    const user = userEvent.setup();
    open_case();
    expect(await screen.findByRole("heading", { name: t("cases.detail.nextHearing") })).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("agenda.recordDecision") })).toBeNull();
    await user.click(screen.getByRole("tab", { name: t("cases.detail.tabs.hearings") }));
    expect(await screen.findByRole("button", { name: t("agenda.recordDecision") })).toBeTruthy();
  });

  it("archives after the confirmation; an archived case hides every change and locks its tasks", async () => {
    const shell = office();
    const user = userEvent.setup();
    const { unmount } = open_case();
    await user.click(await screen.findByRole("button", { name: t("records.archive") }));
    await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: t("cases.detail.archiveTitle") }));
    await waitFor(() => expect(shell.calls_of("case_archive")).toEqual([{ cmd: "case_archive", args: { id: "c1" } }]));
    unmount();

    office(true);
    open_case();
    expect(await screen.findByRole("button", { name: t("records.restore") })).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("records.archive") })).toBeNull();
    expect(screen.queryByRole("button", { name: t("agenda.recordDecision") })).toBeNull();
    await user.click(screen.getByRole("tab", { name: t("cases.detail.tabs.tasks") }));
    const box = await screen.findByRole("checkbox", { name: t("tasks.completeAria", { title: "إعلان الخصم" }) });
    expect((box as HTMLInputElement).disabled).toBe(true);
    expect(screen.queryByRole("button", { name: t("tasks.add") })).toBeNull();
    await user.click(screen.getByRole("tab", { name: t("cases.detail.tabs.relationships") }));
    expect(screen.queryByRole("button", { name: t("cases.parties.add") })).toBeNull();
    expect(screen.queryByRole("button", { name: t("records.edit") })).toBeNull();
  });

  it("edits the case's own fields and sends its clients as they are", async () => {
    const shell = office().on("case_update", (args: Record<string, unknown>) => case_detail({ id: "c1", ...(args.input as object), clients: [entry("k1", "مدعي")] }));
    const user = userEvent.setup();
    open_case();
    await user.click(await screen.findByRole("button", { name: t("records.edit") }));
    const dialog = await screen.findByRole("dialog", { name: t("cases.detail.editTitle") });
    await user.click(within(dialog).getByRole("button", { name: t("records.saveEdits") }));
    expect(await screen.findByText(t("records.saved"))).toBeTruthy();
    expect(shell.calls_of("case_update")[0]?.args.input).toMatchObject({ id: "c1", internalNumber: "7/2027", clients: [{ clientId: "k1", legalCapacity: "مدعي" }] });
    expect((shell.calls_of("case_update")[0]?.args.input as { clients: object[] }).clients[0]).not.toHaveProperty("notes");
  });

  it("links a task added here to the case", async () => {
    const shell = office().on("task_create", (args: Record<string, unknown>) => task({ id: "new", ...(args.input as object) }));
    const user = userEvent.setup();
    open_case();
    await user.click(await screen.findByRole("tab", { name: t("cases.detail.tabs.tasks") }));
    await user.click(await screen.findByRole("button", { name: t("tasks.add") }));
    const dialog = await screen.findByRole("dialog", { name: t("tasks.add") });
    await user.type(within(dialog).getByLabelText((text) => text.startsWith(t("tasks.task")), { selector: "input" }), "متابعة");
    await user.click(within(dialog).getByRole("button", { name: t("tasks.save") }));
    await waitFor(() => expect(shell.calls_of("task_create")).toHaveLength(1));
    expect(shell.calls_of("task_create")[0]?.args.input).toEqual({ title: "متابعة", dueDate: today, caseId: "c1" });
  });

  it("shows in its documents and account tabs what the routes hand in for this case", async () => {
    office();
    const user = userEvent.setup();
    render_at(
      "/cases/c1",
      <Routes>
        <Route
          path="/cases/:id"
          element={
            <CaseDetailPage
              slots={{
                account: (caseId, archived) => <p>{`account ${caseId} ${archived}`}</p>,
                attachments: (caseId, archived) => <p>{`documents ${caseId} ${archived}`}</p>,
              }}
            />
          }
        />
      </Routes>,
    );
    await user.click(await screen.findByRole("tab", { name: t("cases.detail.tabs.account") }));
    expect(screen.getByText("account c1 false")).toBeTruthy();
    await user.click(screen.getByRole("tab", { name: t("cases.detail.tabs.attachments") }));
    expect(screen.getByText("documents c1 false")).toBeTruthy();
  });
});

describe("replacing a case's clients", () => {
  const detail = case_detail({ id: "c1", clients: [entry("k1", "مدعي", "وريث"), entry("k2", "مدعى عليه")] });
  it.each([
    ["a staying client keeps what was typed", ["k1"], [{ clientId: "k1", legalCapacity: "متدخل", notes: "" }], [{ clientId: "k1", legalCapacity: "متدخل", notes: "" }]],
    ["a returning client gets its stored texts back", ["k1", "k2"], [{ clientId: "k1", legalCapacity: "مدعي", notes: "وريث" }], [{ clientId: "k1", legalCapacity: "مدعي", notes: "وريث" }, { clientId: "k2", legalCapacity: "مدعى عليه", notes: "" }]],
    ["a new client starts empty", ["k3"], [], [{ clientId: "k3", legalCapacity: "", notes: "" }]],
  ])("%s", (_, chosen, current, expected) => {
    expect(entries_for_choice(chosen, current, detail)).toEqual(expected);
  });
});
