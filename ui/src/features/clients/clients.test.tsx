import { describe, expect, it } from "vitest";
import { act, cleanup, screen, waitFor, within } from "@testing-library/react";
import { QUERY_KEYS } from "@/lib/commands/cache";
import type { ClientDetail, ClientListItem } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { test_query_client } from "@/testing/render";
import { render_at } from "@/testing/route";
import { ClientDetailPage } from "./client-detail-page";
import { ClientListPage } from "./client-list-page";
import { ClientNewPage } from "./client-new-page";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);

const LISTED: ClientListItem[] = [
  { id: "k1", internalNumber: "C-009", fullName: "أحمد علي", primaryPhone: "0100", archivedAt: null },
  { id: "k2", internalNumber: "C-010", fullName: "سارة", primaryPhone: null, archivedAt: "2026-01-01T00:00:00Z" },
];

function detail(overrides: Partial<ClientDetail> = {}): ClientDetail {
  return {
    id: "k9",
    internalNumber: "C-011",
    fullName: "إيمان",
    nationalId: "",
    primaryPhone: "",
    email: "",
    address: "",
    notes: "",
    archivedAt: null,
    createdAt: "2026-01-01T00:00:00Z",
    updatedAt: "2026-01-01T00:00:00Z",
    ...overrides,
  };
}

const duplicate = { ...app_error("CLIENT_PROBABLE_DUPLICATE"), details: [{ id: "k1", fullName: "أحمد علي", primaryPhone: "0100" }] };

describe("the new-client page", () => {
  it("suggests the next number, sends blank optional fields as empty texts and opens the new client", async () => {
    const shell = install_fake_shell().on("client_list", LISTED).on("client_create", detail());
    const { user, location } = render_at("/clients/new", "/clients/new", <ClientNewPage />);
    const number = screen.getByLabelText(new RegExp(t("clients.fields.internalNumber")));
    await waitFor(() => expect(number).toHaveProperty("value", "C-011"), { timeout: 5000 });
    expect(await screen.findByText(t("forms.suggestedNumber"))).toBeTruthy();
    await user.type(screen.getByLabelText(new RegExp(t("clients.fields.fullName"))), "  إيمان ");
    await user.click(screen.getByRole("button", { name: t("clients.save") }));
    await waitFor(() => expect(location()).toBe("/clients/k9"), { timeout: 5000 });
    expect(shell.calls_of("client_create")[0]?.args).toEqual({
      input: { internalNumber: "C-011", fullName: "إيمان", nationalId: "", primaryPhone: "", email: "", address: "", notes: "", confirmDuplicate: false },
    });
  });

  it("follows a newer suggestion while the number is the suggested one, and keeps a number the user wrote", async () => {
    // The list as cached before the last client was made: the page shows its
    // suggestion at once, then the list read again gives the next one.
    for (const typed of [null, "C-100"]) {
      const client = test_query_client();
      client.setQueryData(QUERY_KEYS.clientList({ includeArchived: true }), LISTED.slice(0, 1));
      void client.invalidateQueries({ queryKey: QUERY_KEYS.clients, refetchType: "none" });
      const shell = install_fake_shell().on("client_list", LISTED).hold("client_list");
      const { user } = render_at("/clients/new", "/clients/new", <ClientNewPage />, client);
      const number = screen.getByLabelText(new RegExp(t("clients.fields.internalNumber")));
      await waitFor(() => expect(number).toHaveProperty("value", "C-010"));
      if (typed !== null) {
        await user.clear(number);
        await user.type(number, typed);
      }
      await waitFor(() => expect(shell.calls_of("client_list").length).toBeGreaterThan(0));
      shell.release("client_list");
      await waitFor(() => expect(number).toHaveProperty("value", typed ?? "C-011"));
      cleanup();
    }
  });

  it("confirms a probable duplicate with exactly the values on screen", async () => {
    const shell = install_fake_shell()
      .on("client_list", [])
      .on("client_create", (args: Record<string, unknown>) => {
        const input = args.input as { confirmDuplicate: boolean };
        if (!input.confirmDuplicate) throw duplicate;
        return detail();
      });
    const { user, location } = render_at("/clients/new", "/clients/new", <ClientNewPage />);
    await user.type(screen.getByLabelText(new RegExp(t("clients.fields.fullName"))), "احمد علي");
    await user.type(screen.getByLabelText(new RegExp(t("clients.fields.primaryPhone"))), "0100");
    await user.click(screen.getByRole("button", { name: t("clients.save") }));
    const warning = await screen.findByText(t("clients.duplicateWarning"));
    expect(within(warning.parentElement as HTMLElement).getByRole("link", { name: "أحمد علي" }).getAttribute("href")).toBe("/clients/k1");

    // An edit after the warning leaves it: the changed values are checked anew.
    await user.type(screen.getByLabelText(new RegExp(t("clients.fields.primaryPhone"))), "9");
    expect(screen.queryByText(t("clients.duplicateWarning"))).toBeNull();
    await user.click(screen.getByRole("button", { name: t("clients.save") }));
    await user.click(await screen.findByRole("button", { name: t("clients.confirmCreate") }));
    await waitFor(() => expect(location()).toBe("/clients/k9"));
    const sent = shell.calls_of("client_create").map((call) => call.args.input as { primaryPhone: string; confirmDuplicate: boolean });
    expect(sent.map((input) => [input.primaryPhone, input.confirmDuplicate])).toEqual([
      ["0100", false],
      ["01009", false],
      ["01009", true],
    ]);
  });

  it.each([
    ["CLIENT_NUMBER_TAKEN", () => t("errors.CLIENT_NUMBER_TAKEN")],
    ["OPERATION_FAILED", () => t("errors.OPERATION_FAILED")],
  ])("shows %s and keeps the entries", async (code, text) => {
    install_fake_shell()
      .on("client_list", [])
      .on("client_create", () => {
        throw app_error(code);
      });
    const { user } = render_at("/clients/new", "/clients/new", <ClientNewPage />);
    const name = screen.getByLabelText(new RegExp(t("clients.fields.fullName")));
    await user.type(name, "منى");
    await user.click(screen.getByRole("button", { name: t("clients.save") }));
    expect(await screen.findByText(text())).toBeTruthy();
    expect(name).toHaveProperty("value", "منى");
  });
});

describe("the client list", () => {
  it("lists clients with their status and opens a client from its row", async () => {
    install_fake_shell().on("client_list", LISTED);
    const { user, location } = render_at("/clients", "/clients", <ClientListPage />);
    const rows = await screen.findAllByRole("row");
    expect(rows.slice(1).map((row) => within(row).getAllByRole("cell").map((cell) => cell.textContent))).toEqual([
      ["أحمد علي", "C-009", "0100", t("clients.active")],
      ["سارة", "C-010", "—", t("clients.archivedBadge")],
    ]);
    await user.click(within(rows[2] as HTMLElement).getByText("C-010"));
    expect(location()).toBe("/clients/k2");
  });

  it("draws only the rows around the window of a long list, in order, and follows the scroll", async () => {
    const many = Array.from({ length: 20000 }, (_, i) => ({ id: `k${i}`, internalNumber: String(i + 1), fullName: `موكل ${i + 1}`, primaryPhone: null, archivedAt: null }));
    install_fake_shell().on("client_list", many);
    render_at("/clients", "/clients", <ClientListPage />);
    const drawn = () => Array.from(document.querySelectorAll("tbody tr[data-index]"), (row) => Number(row.getAttribute("data-index")));
    await waitFor(() => expect(drawn().length).toBeGreaterThan(0));
    expect(drawn().length).toBeLessThan(100);
    const body = document.querySelector("tbody") as HTMLElement;
    body.getBoundingClientRect = () => ({ top: -45 * 12000 }) as DOMRect;
    window.dispatchEvent(new Event("scroll"));
    await waitFor(() => expect(drawn()[0]).toBe(11990));
    const indexes = drawn();
    expect(indexes).toEqual(indexes.map((_, i) => 11990 + i));
    expect(screen.getByRole("table").getAttribute("aria-rowcount")).toBe("20001");
    const spacers = Array.from(body.querySelectorAll("tr[aria-hidden=true]"), (row) => (row as HTMLElement).style.height);
    expect(spacers).toEqual([`${11990 * 45}px`, `${(20000 - 11990 - indexes.length) * 45}px`]);
  });

  it("keeps a row's element while it stays in view and takes the focus from a row scrolled away", async () => {
    const many = Array.from({ length: 500 }, (_, i) => ({ id: `k${i}`, internalNumber: String(i + 1), fullName: `موكل ${i + 1}`, primaryPhone: null, archivedAt: null }));
    install_fake_shell().on("client_list", many);
    render_at("/clients", "/clients", <ClientListPage />);
    const row = (index: number) => document.querySelector(`tbody tr[data-index="${index}"]`) as HTMLElement | null;
    await waitFor(() => expect(row(0)).not.toBeNull());
    const body = document.querySelector("tbody") as HTMLElement;
    const scroll_to = (top: number) => {
      body.getBoundingClientRect = () => ({ top: -top }) as DOMRect;
      act(() => void window.dispatchEvent(new Event("scroll")));
    };
    scroll_to(45 * 20);
    const kept = row(25);
    const link = within(kept as HTMLElement).getByRole("link");
    link.focus();
    scroll_to(45 * 22);
    expect(row(25)).toBe(kept);
    expect(document.activeElement).toBe(link);
    expect(link.textContent).toBe("موكل 26");
    // Far away: the focused row's element now holds another client, so it
    // must not hold the focus any more.
    scroll_to(45 * 300);
    expect(row(25)).toBeNull();
    expect(document.activeElement).not.toBe(link);
    expect(Array.from(document.querySelectorAll("tbody tr[data-index] a"), (a) => a.textContent)).toEqual(
      Array.from({ length: document.querySelectorAll("tbody tr[data-index]").length }, (_, i) => `موكل ${291 + i}`),
    );
  });

  it("draws the next rows as a row takes the focus, before any scroll is seen, so fast Tab presses stay in the table", async () => {
    const many = Array.from({ length: 500 }, (_, i) => ({ id: `k${i}`, internalNumber: String(i + 1), fullName: `موكل ${i + 1}`, primaryPhone: null, archivedAt: null }));
    install_fake_shell().on("client_list", many);
    render_at("/clients", "/clients", <ClientListPage />);
    const link = (index: number) => document.querySelector(`tbody tr[data-index="${index}"] a`) as HTMLElement | null;
    await waitFor(() => expect(link(0)).not.toBeNull());
    const first_drawn = document.querySelectorAll("tbody tr[data-index]").length;
    // Each press moves the focus to the next row's link; no scroll event comes
    // between them, as on a machine too busy to draw a frame between presses.
    for (let index = 0; index < 120; index++) {
      const next = link(index);
      expect(next, `row ${index} drawn when its turn comes`).not.toBeNull();
      act(() => (next as HTMLElement).focus());
      expect(document.activeElement).toBe(next);
      expect(next?.textContent).toBe(`موكل ${index + 1}`);
    }
    expect(first_drawn).toBeLessThan(120);
  });

  it("tells an empty office from a search that found nothing", async () => {
    install_fake_shell().on("client_list", []);
    const { user } = render_at("/clients", "/clients", <ClientListPage />);
    expect(await screen.findByText(t("clients.empty"))).toBeTruthy();
    expect(screen.getAllByRole("link", { name: t("clients.newButton") })).toHaveLength(2);
    await user.type(screen.getByRole("searchbox"), "زكي");
    expect(await screen.findByText(t("clients.noResults"))).toBeTruthy();
    expect(screen.getAllByRole("link", { name: t("clients.newButton") })).toHaveLength(1);
  });
});

describe("the client file", () => {
  it("an archived client offers restore, no new case, and shows empty values as dashes", async () => {
    const shell = install_fake_shell()
      .on("client_get", detail({ archivedAt: "2026-02-01T00:00:00Z" }))
      .on("case_list", [])
      .on("power_of_attorney_list", [])
      .on("client_restore", () => {
        throw app_error("OPERATION_BUSY");
      });
    const { user } = render_at("/clients/k9", "/clients/:id", <ClientDetailPage />);
    expect(await screen.findByRole("heading", { level: 1, name: "إيمان" })).toBeTruthy();
    expect(screen.queryByRole("link", { name: t("clients.detail.newCase") })).toBeNull();
    expect(screen.queryByText(t("clients.fields.notes"))).toBeNull();
    expect(shell.calls_of("power_of_attorney_list")[0]?.args).toEqual({ input: { clientId: "k9", includeArchived: true } });
    await user.click(screen.getByRole("button", { name: t("records.restore") }));
    expect(await screen.findByText(t("records.statusChangeError"))).toBeTruthy();
  });

  it("an unknown id ends in the load error", async () => {
    install_fake_shell().on("client_get", () => {
      throw app_error("CLIENT_NOT_FOUND");
    }).on("case_list", []).on("power_of_attorney_list", []);
    render_at("/clients/nope", "/clients/:id", <ClientDetailPage />);
    expect(await screen.findByText(t("records.loadError"))).toBeTruthy();
  });
});
