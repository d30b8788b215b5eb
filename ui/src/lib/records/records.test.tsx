import { describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { QueryClientProvider, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { seed, stale_keys } from "@/testing/query-cache";
import type { ReactNode } from "react";
import { QUERY_KEYS } from "@/lib/commands/cache";
import type { CaseDetail, CaseListItem, ClientListItem, PowerOfAttorneyDetail } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { install_fake_shell } from "@/testing/fake-shell";
import { test_query_client } from "@/testing/render";
import { case_detail as case_detail_fixture } from "@/testing/schedule-fixtures";
import { case_picker_item, official_reference_text, useCaseList, useSetCaseClients, useUpdateCase } from "./cases";
import { client_picker_item, useClientList, useCreateClient, useUpdateClient } from "./clients";
import { power_of_attorney_label, power_of_attorney_reference, useSavePowerOfAttorney } from "./powers-of-attorney";
import { search_hit_path } from "./search";

const t = i18n.t.bind(i18n);
const L = "\u2068";
const R = "\u2069";

function wrapper(client: QueryClient) {
  return ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

const keys = (...list: QueryKey[]) => list.map((key) => JSON.stringify(key)).sort();

function case_detail(id: string, client_ids: Array<[string, string | null]>): CaseDetail {
  return case_detail_fixture({
    id,
    internalNumber: "1",
    clients: client_ids.map(([clientId, powerOfAttorneyId]) => ({
      clientId,
      fullName: clientId,
      internalNumber: clientId,
      legalCapacity: null,
      powerOfAttorneyId,
      powerOfAttorney: null,
      notes: null,
    })),
  });
}

describe("the cache rules of record writes", () => {
  // A case write marks every power of attorney stale (a client entry may have changed its own).
  const UNRELATED = [QUERY_KEYS.settings, ["hearings"], QUERY_KEYS.client("far")];

  it("a case update makes stale every case, its clients, their powers of attorney and the search, and stores the answer", async () => {
    const shell = install_fake_shell();
    const answer = case_detail("c1", [["k1", "p1"], ["k2", null]]);
    shell.on("case_update", answer);
    const client = test_query_client();
    seed(client, [QUERY_KEYS.caseList({}), QUERY_KEYS.case("c2"), QUERY_KEYS.client("k1"), QUERY_KEYS.client("k2"), QUERY_KEYS.powerOfAttorney("p1"), QUERY_KEYS.searchResults("x"), ...UNRELATED]);
    const { result } = renderHook(() => useUpdateCase(), { wrapper: wrapper(client) });
    await act(() => result.current.mutateAsync({ ...answer, clients: [] }));
    expect(client.getQueryData(QUERY_KEYS.case("c1"))).toEqual(answer);
    expect(stale_keys(client)).toEqual(
      keys(QUERY_KEYS.caseList({}), QUERY_KEYS.case("c1"), QUERY_KEYS.case("c2"), QUERY_KEYS.client("k1"), QUERY_KEYS.client("k2"), QUERY_KEYS.powerOfAttorney("p1"), QUERY_KEYS.searchResults("x")),
    );
  });

  it("replacing a case's clients reads the case first and makes both sides' clients and accounts stale", async () => {
    const shell = install_fake_shell();
    shell.on("case_get", case_detail("c1", [["gone", null]]));
    shell.on("case_set_clients", case_detail("c1", [["came", "p9"]]));
    const client = test_query_client();
    seed(client, [
      QUERY_KEYS.client("gone"),
      QUERY_KEYS.clientAccount("gone"),
      QUERY_KEYS.clientAccount("came"),
      QUERY_KEYS.caseAccount("c1"),
      ["payments", "list", {}],
      ["expenses", "list", {}],
      QUERY_KEYS.clientList({}),
      ...UNRELATED,
    ]);
    const { result } = renderHook(() => useSetCaseClients(), { wrapper: wrapper(client) });
    await act(() => result.current.mutateAsync({ caseId: "c1", clients: [{ clientId: "came" }] }));
    expect(shell.calls.map((call) => call.cmd)).toEqual(["case_get", "case_set_clients"]);
    expect(stale_keys(client)).toEqual(
      keys(
        QUERY_KEYS.client("gone"),
        QUERY_KEYS.clientAccount("gone"),
        QUERY_KEYS.clientAccount("came"),
        QUERY_KEYS.caseAccount("c1"),
        ["payments", "list", {}],
        ["expenses", "list", {}],
        QUERY_KEYS.clientList({}),
        QUERY_KEYS.client("far"),
        QUERY_KEYS.case("c1"),
      ),
    );
  });

  type AnyWrite = () => { mutateAsync: (input: never) => Promise<unknown> };
  it.each<[string, AnyWrite, string, object]>([
    ["client create", () => useCreateClient(), "client_create", { id: "k1" }],
    ["client update", () => useUpdateClient(), "client_update", { id: "k1", fullName: "new" }],
    ["power-of-attorney save", () => useSavePowerOfAttorney(), "power_of_attorney_create", { id: "p1", notaryOffice: null }],
  ])("a %s makes stale every client, case, power of attorney and search, nothing else", async (_name, hook, command, answer) => {
    const shell = install_fake_shell();
    shell.on(command, answer);
    const client = test_query_client();
    seed(client, [QUERY_KEYS.clientList({}), QUERY_KEYS.case("c"), QUERY_KEYS.powerOfAttorneyList({}), QUERY_KEYS.searchResults("q"), QUERY_KEYS.settings, ["hearings"]]);
    const { result } = renderHook(hook, { wrapper: wrapper(client) });
    await act(() => (result.current.mutateAsync as (input: object) => Promise<unknown>)({ internalSequence: "1", clientIds: [], lawyers: [] }));
    expect(stale_keys(client)).toEqual(keys(QUERY_KEYS.clientList({}), QUERY_KEYS.case("c"), QUERY_KEYS.powerOfAttorneyList({}), QUERY_KEYS.searchResults("q"), ...(command === "client_create" ? [] : [command === "client_update" ? QUERY_KEYS.client("k1") : QUERY_KEYS.powerOfAttorney("p1")])));
  });

  it("a power-of-attorney save with an id updates, without one creates", async () => {
    const shell = install_fake_shell();
    const detail = { id: "p1", notaryOffice: null } as PowerOfAttorneyDetail;
    shell.on("power_of_attorney_create", detail).on("power_of_attorney_update", detail);
    const { result } = renderHook(() => useSavePowerOfAttorney(), { wrapper: wrapper(test_query_client()) });
    await act(() => result.current.mutateAsync({ internalSequence: "1", clientIds: ["k"], lawyers: [] }));
    await act(() => result.current.mutateAsync({ id: "p1", internalSequence: "1", clientIds: ["k"], lawyers: [] }));
    expect(shell.calls.map((call) => call.cmd)).toEqual(["power_of_attorney_create", "power_of_attorney_update"]);
  });
});

describe("list queries", () => {
  it("ask the back end once the query text has rested 250 ms", async () => {
    vi.useFakeTimers();
    try {
      const shell = install_fake_shell();
      shell.on("client_list", []).on("case_list", []);
      const client = test_query_client();
      const { rerender } = renderHook(({ query }) => [useClientList({ query }), useCaseList({ query, includeArchived: true })], {
        wrapper: wrapper(client),
        initialProps: { query: "" },
      });
      await act(() => vi.advanceTimersByTimeAsync(10));
      for (const typed of ["م", "مح", "محم"]) {
        rerender({ query: typed });
        await act(() => vi.advanceTimersByTimeAsync(100));
      }
      await act(() => vi.advanceTimersByTimeAsync(300));
      expect(shell.calls_of("client_list").map((call) => call.args)).toEqual([{ input: { query: "" } }, { input: { query: "محم" } }]);
      expect(shell.calls_of("case_list").map((call) => call.args)).toEqual([
        { input: { query: "", includeArchived: true } },
        { input: { query: "محم", includeArchived: true } },
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("leave an absent query out of the argument", async () => {
    const shell = install_fake_shell();
    shell.on("client_list", []);
    const { result } = renderHook(() => useClientList({ includeArchived: false }), { wrapper: wrapper(test_query_client()) });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    expect(shell.calls_of("client_list")[0]?.args).toEqual({ input: { includeArchived: false } });
  });
});

describe("picker items and labels", () => {
  const case_item: CaseListItem = {
    id: "c1",
    internalNumber: "15/2026",
    officialNumber: "331",
    officialYear: 2026,
    judicialYear: null,
    status: "ACTIVE",
    clientNames: ["أحمد", "منى"],
    archivedAt: null,
    courtName: "محكمة شمال القاهرة",
    nextHearingDate: null,
  };

  it.each<[string, CaseListItem, object]>([
    ["ar", case_item, { value: "c1", label: "15/2026 — أحمد، منى", search: "331 محكمة شمال القاهرة", disabled: false }],
    ["en", case_item, { value: "c1", label: "15/2026 — أحمد, منى", search: "331 محكمة شمال القاهرة", disabled: false }],
    ["ar", { ...case_item, clientNames: [], officialNumber: null, archivedAt: "2026-02-01T00:00:00Z" }, { value: "c1", label: "15/2026", search: "محكمة شمال القاهرة", disabled: true }],
  ])("a case in %s", (language, item, expected) => {
    expect(case_picker_item(item, language)).toEqual(expected);
  });

  it("a client's item is found by number and phone", () => {
    const item: ClientListItem = { id: "k", internalNumber: "K-7", fullName: "سارة", primaryPhone: "0100", archivedAt: null };
    expect(client_picker_item(item)).toEqual({ value: "k", label: "سارة", search: "K-7 0100" });
    expect(client_picker_item({ ...item, primaryPhone: null }).search).toBe("K-7 ");
  });

  it.each([
    ["ar", { internalSequence: "12", officialNumber: null, issueYear: null }, `توكيل ${L}12${R}`],
    ["en", { internalSequence: "12", officialNumber: null, issueYear: null }, `POA ${L}12${R}`],
    ["en", { internalSequence: "12", officialNumber: "455 ب", issueYear: 2024 }, `POA ${L}12${R} · No. ${L}455 ب${R} of 2024`],
    ["en", { internalSequence: "12", officialNumber: "455", issueYear: null }, `POA ${L}12${R} · No. ${L}455${R}`],
  ] as const)("a power of attorney's reference in %s", async (language, record, expected) => {
    await i18n.changeLanguage(language);
    expect(power_of_attorney_reference(t, record)).toBe(expected);
    if (record.officialNumber === null) expect(power_of_attorney_label(t, record)).toBe(expected);
  });

  it.each([
    ["15", 2026, 89, `No. ${L}15${R} of 2026 (judicial year 89)`],
    ["15", null, 89, `No. ${L}15${R} of judicial year 89`],
    ["15", 2026, null, `No. ${L}15${R} of 2026`],
    ["15", null, null, `No. ${L}15${R}`],
  ] as const)("the official reference of %s, %s, %s", async (number, year, judicial, expected) => {
    await i18n.changeLanguage("en");
    expect(official_reference_text(t, number, year, judicial)).toBe(expected);
  });

  it("search hits open their record's page", () => {
    const hit = (entityType: "CLIENT" | "CASE" | "POWER_OF_ATTORNEY", entityId: string) => ({ entityType, entityId, title: entityId, subtitle: null });
    expect([hit("CASE", "c"), hit("CLIENT", "k/1"), hit("POWER_OF_ATTORNEY", "p")].map(search_hit_path)).toEqual(["/cases/c", "/clients/k%2F1", "/powers-of-attorney/p"]);
  });
});
