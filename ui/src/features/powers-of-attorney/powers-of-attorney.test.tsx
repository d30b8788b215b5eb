import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import type { ClientListItem, PowerOfAttorneyDetail, PowerOfAttorneyListItem } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_at } from "@/testing/route";
import { PowerOfAttorneyDetailPage } from "./power-of-attorney-detail-page";
import { PowerOfAttorneyNewPage } from "./power-of-attorney-new-page";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);

const CLIENTS: ClientListItem[] = [
  { id: "k1", internalNumber: "1", fullName: "أحمد", primaryPhone: null, archivedAt: null },
  { id: "k2", internalNumber: "2", fullName: "سارة", primaryPhone: null, archivedAt: null },
  { id: "k3", internalNumber: "3", fullName: "زكي", primaryPhone: null, archivedAt: "2026-01-01T00:00:00Z" },
];
const ACTIVE: PowerOfAttorneyListItem[] = [{ id: "p1", internalSequence: "7", officialNumber: null, issueYear: null, clientNames: ["سارة"], clientIds: ["k2"], archivedAt: null }];

function detail(overrides: Partial<PowerOfAttorneyDetail> = {}): PowerOfAttorneyDetail {
  return {
    id: "p1",
    internalSequence: "7",
    officialNumber: null,
    issueYear: null,
    issueDate: null,
    notaryOffice: null,
    notes: null,
    archivedAt: null,
    createdAt: "2026-01-01T00:00:00Z",
    updatedAt: "2026-01-01T00:00:00Z",
    clients: [{ id: "k2", fullName: "سارة", internalNumber: "2" }],
    lawyers: [],
    caseIds: [],
    ...overrides,
  };
}

function shell_for(save: (input: Record<string, unknown>) => unknown) {
  return install_fake_shell()
    .on("client_list", CLIENTS)
    .on("power_of_attorney_list", (args: Record<string, unknown>) => ((args.input as { includeArchived?: boolean }).includeArchived ? [...ACTIVE, { ...ACTIVE[0], id: "p0", internalSequence: "8" }] : ACTIVE))
    .on("power_of_attorney_create", (args: Record<string, unknown>) => save(args.input as Record<string, unknown>));
}

describe("the new power of attorney", () => {
  it("shows held and archived clients disabled, takes the issue year from the date and names its lawyers", async () => {
    const shell = shell_for(() => detail({ id: "p9" }));
    const { user, location } = render_at("/powers-of-attorney/new", "/powers-of-attorney/new", <PowerOfAttorneyNewPage />);
    const number = screen.getByLabelText(new RegExp(t("poa.fields.internalSequence")));
    await waitFor(() => expect(number).toHaveProperty("value", "9"));

    await user.click(screen.getByPlaceholderText(t("cases.form.clientSearch")));
    const options = await screen.findAllByRole("option");
    expect(options.map((option) => [option.textContent, option.getAttribute("aria-disabled")])).toEqual([
      ["أحمد", null],
      [`سارة · ${t("poa.labelPrefix", { number: "\u20687\u2069" })}`, "true"],
      ["زكي", "true"],
    ]);
    await user.click(options[0] as HTMLElement);

    await user.type(screen.getByLabelText(t("poa.fields.issueDate")), "15/11/2026");
    await user.click(screen.getByRole("button", { name: t("poa.addLawyer") }));
    await user.click(screen.getByRole("button", { name: t("poa.save") }));
    expect(await screen.findByText(t("forms.required"))).toBeTruthy();
    await user.type(screen.getByLabelText(new RegExp(t("poa.fields.lawyerName"))), " منى ");
    await user.click(screen.getByRole("button", { name: t("poa.save") }));
    await waitFor(() => expect(location()).toBe("/powers-of-attorney/p9"));
    expect(shell.calls_of("power_of_attorney_create")[0]?.args.input).toEqual({
      internalSequence: "9",
      officialNumber: "",
      notaryOffice: "",
      notes: "",
      clientIds: ["k1"],
      lawyers: [{ fullName: "منى", barNumber: "", notes: "" }],
      issueDate: "2026-11-15",
      issueYear: 2026,
    });
  });

  it("keeps the entries and shows the refusal when the client already has an active one", async () => {
    shell_for(() => {
      throw app_error("CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY");
    });
    const { user } = render_at("/powers-of-attorney/new", "/powers-of-attorney/new", <PowerOfAttorneyNewPage />);
    await user.click(screen.getByPlaceholderText(t("cases.form.clientSearch")));
    await user.click((await screen.findAllByRole("option"))[0] as HTMLElement);
    await user.click(screen.getByRole("button", { name: t("poa.save") }));
    expect(await screen.findByText(t("errors.CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY"))).toBeTruthy();
    expect(screen.getByText("أحمد")).toBeTruthy();
  });

  it("asks for a client before saving", async () => {
    const shell = shell_for(() => detail());
    const { user } = render_at("/powers-of-attorney/new", "/powers-of-attorney/new", <PowerOfAttorneyNewPage />);
    await user.click(screen.getByRole("button", { name: t("poa.save") }));
    expect(await screen.findByText(t("poa.clientsRequired"))).toBeTruthy();
    expect(shell.calls_of("power_of_attorney_create")).toEqual([]);
  });
});

describe("the power-of-attorney file", () => {
  it("shows its reference, its case links and a failed restore", async () => {
    install_fake_shell()
      .on("power_of_attorney_get", detail({ archivedAt: "2026-02-01T00:00:00Z", caseIds: ["c1", "gone"] }))
      .on("case_list", [{ id: "c1", internalNumber: "15/2026", officialNumber: null, officialYear: null, judicialYear: null, status: "ACTIVE", clientNames: ["سارة"], archivedAt: null, courtName: "الجيزة", nextHearingDate: null }])
      .on("power_of_attorney_restore", () => {
        throw app_error("CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY");
      });
    const { user } = render_at("/powers-of-attorney/p1", "/powers-of-attorney/:id", <PowerOfAttorneyDetailPage />);
    expect(await screen.findByText(new RegExp(t("poa.noOfficialNumber")))).toBeTruthy();
    await user.click(screen.getByRole("tab", { name: new RegExp(t("poa.tabs.cases")) }));
    const panel = await screen.findByRole("tabpanel");
    await waitFor(() => expect(within(panel).getAllByRole("link").map((link) => link.textContent)).toEqual(["15/2026", t("poa.openCase")]));
    expect(within(panel).getByText("الجيزة · سارة")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("records.restore") }));
    expect(await screen.findByText(t("records.statusChangeError"))).toBeTruthy();
  });
});
