import { describe, expect, it } from "vitest";
import { configure, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { i18n } from "@/lib/i18n";
import { install_fake_shell } from "@/testing/fake-shell";
import { render_at } from "@/testing/render";
import { PATIENT, case_detail, case_item, hearing } from "@/testing/schedule-fixtures";
import { DecisionDialog, HearingDialog } from "./schedule-dialogs";

configure({ asyncUtilTimeout: PATIENT.timeout });

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);

function office(cases = [case_item({ id: "c1", internalNumber: "7/2027" })]) {
  return install_fake_shell()
    .on("case_list", cases)
    .on("case_get", (args: Record<string, unknown>) => case_detail({ id: String(args.id), courtName: "محكمة الجيزة", circuitName: "الدائرة 3" }))
    .on("hearing_create", (args: Record<string, unknown>) => hearing({ id: "new", ...(args.input as object) }))
    .on("hearing_update", (args: Record<string, unknown>) => hearing({ id: "h1", ...(args.input as object) }))
    .on("hearing_record_decision", (args: Record<string, unknown>) => ({ hearing: hearing({ id: String((args.input as { id: string }).id) }), nextHearing: null }));
}

function field(label: string): HTMLInputElement {
  return screen.getByLabelText((text) => text.startsWith(label), { selector: "input, textarea" }) as HTMLInputElement;
}

describe("hearing form", () => {
  it("asks for a case first when the office has none, and only when creating", async () => {
    office([]);
    let closed = false;
    const { unmount } = render_at("/calendar", <HearingDialog state={{}} initialDate="2027-03-04" onClose={() => (closed = true)} />);
    expect(await screen.findByText(t("agenda.noCasesTitle"))).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: t("dashboard.addCase") }));
    expect(closed).toBe(true);
    await waitFor(() => expect(window.location.pathname).toBe("/cases/new"));
    unmount();

    render_at("/calendar", <HearingDialog state={{ hearing: hearing({ id: "h1", caseId: "c1" }) }} initialDate="2027-03-04" onClose={() => undefined} />);
    expect(await screen.findByRole("button", { name: t("agenda.save") })).toBeTruthy();
    expect(screen.queryByText(t("agenda.noCasesTitle"))).toBeNull();
  });

  it.each([
    ["9:30 pm", "5/1/2027", { hearingDate: "2027-01-05", hearingTime: "21:30" }],
    ["٩:٣٠ م", "04/03/2027", { hearingDate: "2027-03-04", hearingTime: "21:30" }],
    ["", "2027-03-04", { hearingDate: "2027-03-04" }],
  ])("sends the time %j and the date %j as %o", async (time, date, expected) => {
    const shell = office();
    const user = userEvent.setup();
    let closed = false;
    render_at("/calendar", <HearingDialog state={{}} initialCaseId="c1" initialDate="" onClose={() => (closed = true)} />);
    await screen.findByRole("button", { name: t("agenda.save") });
    await user.type(field(t("agenda.fields.date")), date);
    if (time) await user.type(field(t("agenda.fields.time")), time);
    await user.click(screen.getByRole("button", { name: t("agenda.save") }));
    await waitFor(() => expect(closed).toBe(true));
    const input = shell.calls_of("hearing_create")[0]?.args.input as Record<string, unknown>;
    expect(input).toMatchObject({ caseId: "c1", ...expected });
    if (!time) expect("hearingTime" in input).toBe(false);
    // Empty optional texts are left out, not sent empty.
    expect("notes" in input).toBe(false);
  });

  it.each([
    ["a time the parser refuses", "2027-03-04", "25:99", "forms.invalidTime"],
    ["a date that does not exist", "31/2/2027", "", "forms.invalid"],
    ["no date", "", "", "forms.required"],
  ])("blocks the save for %s", async (_, date, time, message) => {
    const shell = office();
    const user = userEvent.setup();
    render_at("/calendar", <HearingDialog state={{}} initialCaseId="c1" initialDate="" onClose={() => undefined} />);
    await screen.findByRole("button", { name: t("agenda.save") });
    if (date) await user.type(field(t("agenda.fields.date")), date);
    if (time) await user.type(field(t("agenda.fields.time")), time);
    await user.click(screen.getByRole("button", { name: t("agenda.save") }));
    expect(await screen.findByText(t(message))).toBeTruthy();
    expect(shell.calls_of("hearing_create")).toHaveLength(0);
  });

  it("fills the empty place and circuit from the chosen case without counting it as a change, and keeps a typed place", async () => {
    office();
    const user = userEvent.setup();
    let closed = false;
    const { unmount } = render_at("/calendar", <HearingDialog state={{}} initialCaseId="c1" initialDate="2027-03-04" onClose={() => (closed = true)} />);
    await waitFor(() => expect(field(t("agenda.fields.location")).value).toBe("محكمة الجيزة"));
    expect(field(t("agenda.fields.circuit")).value).toBe("الدائرة 3");
    // Nothing typed: cancelling closes without asking.
    await user.click(screen.getByRole("button", { name: t("common.cancel") }));
    expect(closed).toBe(true);
    unmount();

    const shell = office();
    shell.hold("case_get");
    render_at("/calendar", <HearingDialog state={{}} initialDate="2027-03-04" onClose={() => undefined} />);
    await screen.findByRole("button", { name: t("agenda.save") });
    await user.type(field(t("agenda.fields.location")), "مكتب الخبراء");
    await user.click(screen.getByRole("combobox", { name: t("agenda.fields.case") }));
    await user.click(await screen.findByRole("option", { name: /7\/2027/ }));
    shell.release("case_get");
    await waitFor(() => expect(field(t("agenda.fields.circuit")).value).toBe("الدائرة 3"));
    expect(field(t("agenda.fields.location")).value).toBe("مكتب الخبراء");
  });

  it("keeps the entries and shows the code's text when the save is refused", async () => {
    const shell = office().on("hearing_create", () => {
      throw { code: "CASE_ARCHIVED", message: "archived", details: null, diagnostic: null };
    });
    const user = userEvent.setup();
    render_at("/calendar", <HearingDialog state={{}} initialCaseId="c1" initialDate="2027-03-04" onClose={() => undefined} />);
    await user.type(await screen.findByLabelText(t("agenda.fields.type")), "مرافعة");
    await user.click(screen.getByRole("button", { name: t("agenda.save") }));
    expect(await screen.findByText(t("errors.CASE_ARCHIVED"))).toBeTruthy();
    expect((screen.getByLabelText(t("agenda.fields.type")) as HTMLInputElement).value).toBe("مرافعة");
    expect(shell.calls_of("hearing_create")).toHaveLength(1);
  });
});

describe("decision form", () => {
  const decided = hearing({
    id: "h1",
    caseId: "c1",
    hearingDate: "2027-03-04",
    hearingTime: "09:30",
    hearingType: "مرافعة",
    location: "محكمة الجيزة",
    circuitName: "الدائرة 3",
    requiredDocuments: "حافظة مستندات",
    notes: "ملاحظة لا تنتقل",
  });

  it("sends the id alone for a blank decision without a next date", async () => {
    const shell = office();
    const user = userEvent.setup();
    render_at("/calendar", <DecisionDialog hearing={decided} onClose={() => undefined} />);
    await user.type(await screen.findByLabelText(t("agenda.fields.decisionText")), "   ");
    await user.click(screen.getByRole("button", { name: t("agenda.recordDecision") }));
    await waitFor(() => expect(shell.calls_of("hearing_record_decision")).toHaveLength(1));
    expect(shell.calls_of("hearing_record_decision")[0]?.args.input).toEqual({ id: "h1" });
  });

  it("warns of a next date not after the hearing, still sends it, and carries the hearing over without its notes", async () => {
    const shell = office();
    const user = userEvent.setup();
    render_at("/calendar", <DecisionDialog hearing={decided} onClose={() => undefined} />);
    await user.type(await screen.findByLabelText(t("agenda.fields.decisionText")), " تأجيل للإعلان ");
    await user.type(field(t("agenda.fields.nextHearing")), "04/03/2027");
    expect(await screen.findByText(t("agenda.nextHearingNotLater", { date: "04/03/2027" }))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("agenda.recordDecision") }));
    await waitFor(() => expect(shell.calls_of("hearing_record_decision")).toHaveLength(1));
    expect(shell.calls_of("hearing_record_decision")[0]?.args.input).toEqual({
      id: "h1",
      decisionText: "تأجيل للإعلان",
      nextHearing: {
        caseId: "c1",
        hearingDate: "2027-03-04",
        hearingTime: "09:30",
        hearingType: "مرافعة",
        location: "محكمة الجيزة",
        circuitName: "الدائرة 3",
        requiredDocuments: "حافظة مستندات",
      },
    });
  });

  it("refuses a next date that does not exist and shows one text for every failure", async () => {
    const shell = office().on("hearing_record_decision", () => {
      throw { code: "VALIDATION_FAILED", message: "x", details: null, diagnostic: null };
    });
    const user = userEvent.setup();
    render_at("/calendar", <DecisionDialog hearing={decided} onClose={() => undefined} />);
    await user.type(field(t("agenda.fields.nextHearing")), "31/2/2027");
    await user.click(screen.getByRole("button", { name: t("agenda.recordDecision") }));
    expect(await screen.findByText(t("forms.invalidDate"))).toBeTruthy();
    expect(shell.calls_of("hearing_record_decision")).toHaveLength(0);

    await user.clear(field(t("agenda.fields.nextHearing")));
    await user.click(screen.getByRole("button", { name: t("agenda.recordDecision") }));
    expect(await screen.findByText(t("agenda.decisionError"))).toBeTruthy();
  });
});
