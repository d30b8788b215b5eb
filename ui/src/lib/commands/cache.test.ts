import { describe, expect, it } from "vitest";
import { install_fake_shell } from "@/testing/fake-shell";
import { seed, stale_keys } from "@/testing/query-cache";
import { test_query_client } from "@/testing/render";
import { LOCKED_STATUS, QUERY_KEYS, invalidate_accounts, invalidate_after_write, reset_to_locked, type WriteOperation } from "./cache";

const CASE = "case-1";
const OTHER = "case-2";

describe("invalidation by prefix", () => {
  it("marks a case and everything under it stale, and nothing else", async () => {
    const client = test_query_client();
    seed(client, [
      QUERY_KEYS.case(CASE),
      QUERY_KEYS.caseSummary(CASE),
      QUERY_KEYS.caseAccount(CASE),
      QUERY_KEYS.caseRelationships(CASE),
      QUERY_KEYS.case(OTHER),
      QUERY_KEYS.caseList({}),
      QUERY_KEYS.client("k"),
    ]);
    await invalidate_after_write(client, { kind: "taskCompletion", caseId: CASE });
    expect(stale_keys(client)).toEqual(
      [QUERY_KEYS.case(CASE), QUERY_KEYS.caseSummary(CASE), QUERY_KEYS.caseAccount(CASE), QUERY_KEYS.caseRelationships(CASE)]
        .map((k) => JSON.stringify(k))
        .sort(),
    );
  });

  it("finds every account of cases and clients", async () => {
    const client = test_query_client();
    seed(client, [QUERY_KEYS.caseAccount(CASE), QUERY_KEYS.clientAccount("k"), QUERY_KEYS.caseSummary(CASE), QUERY_KEYS.client("k")]);
    await invalidate_accounts(client);
    expect(stale_keys(client)).toEqual([JSON.stringify(QUERY_KEYS.caseAccount(CASE)), JSON.stringify(QUERY_KEYS.clientAccount("k"))].sort());
  });

  it("marks every record area stale after a permanent deletion but keeps settings", async () => {
    const client = test_query_client();
    seed(client, [
      QUERY_KEYS.clientList({}),
      QUERY_KEYS.case(CASE),
      QUERY_KEYS.powerOfAttorney("p"),
      QUERY_KEYS.areaList("hearings", {}),
      QUERY_KEYS.todaySummary("2026-10-03"),
      QUERY_KEYS.latestSuccessfulBackup,
      QUERY_KEYS.formSuggestions("hearingType"),
      QUERY_KEYS.settings,
      QUERY_KEYS.profile,
    ]);
    await invalidate_after_write(client, { kind: "permanentDeletion" });
    const stale = stale_keys(client);
    expect(stale).toHaveLength(7);
    expect(stale).not.toContain(JSON.stringify(QUERY_KEYS.settings));
    expect(stale).not.toContain(JSON.stringify(QUERY_KEYS.profile));
  });

  it("marks the hearing lists, the case summary, today and the agenda stale after a hearing", async () => {
    const client = test_query_client();
    seed(client, [QUERY_KEYS.areaList("hearings", { caseId: CASE }), QUERY_KEYS.caseSummary(CASE), QUERY_KEYS.caseAccount(CASE), QUERY_KEYS.today, QUERY_KEYS.agenda]);
    await invalidate_after_write(client, { kind: "hearing", caseId: CASE });
    expect(stale_keys(client)).not.toContain(JSON.stringify(QUERY_KEYS.caseAccount(CASE)));
    expect(stale_keys(client)).toHaveLength(4);
  });
});

describe("what each write refreshes", () => {
  // One cache holding a query of every area; each write must leave stale
  // exactly the queries its screens read again.
  const K = {
    status: QUERY_KEYS.appStatus,
    settings: QUERY_KEYS.settings,
    backup: QUERY_KEYS.latestSuccessfulBackup,
    clientList: QUERY_KEYS.clientList({}),
    client: QUERY_KEYS.client("k"),
    clientAccount: QUERY_KEYS.clientAccount("k"),
    otherClientAccount: QUERY_KEYS.clientAccount("k2"),
    caseList: QUERY_KEYS.caseList({}),
    case: QUERY_KEYS.case(CASE),
    caseSummary: QUERY_KEYS.caseSummary(CASE),
    caseAccount: QUERY_KEYS.caseAccount(CASE),
    otherCase: QUERY_KEYS.case(OTHER),
    otherCaseAccount: QUERY_KEYS.caseAccount(OTHER),
    powerList: QUERY_KEYS.powerOfAttorneyList({}),
    power: QUERY_KEYS.powerOfAttorney("p"),
    otherPower: QUERY_KEYS.powerOfAttorney("q"),
    hearings: QUERY_KEYS.areaList("hearings", {}),
    tasks: QUERY_KEYS.areaList("tasks", {}),
    payments: QUERY_KEYS.areaList("payments", {}),
    expenses: QUERY_KEYS.areaList("expenses", {}),
    attachments: QUERY_KEYS.areaList("attachments", {}),
    today: QUERY_KEYS.todaySummary("2026-10-03"),
    agenda: [...QUERY_KEYS.agenda, "week"],
    search: QUERY_KEYS.searchResults("x"),
    caseSuggestions: QUERY_KEYS.formSuggestions("case-list"),
    caseDetailSuggestions: QUERY_KEYS.formSuggestions("case-details"),
    powerSuggestions: QUERY_KEYS.formSuggestions("poa-list"),
    powerDetailSuggestions: QUERY_KEYS.formSuggestions("poa-details"),
    hearingTypes: QUERY_KEYS.formSuggestions("hearingType"),
  } as const;
  type Name = keyof typeof K;

  const ALL_CASES: Name[] = ["caseList", "case", "caseSummary", "caseAccount", "otherCase", "otherCaseAccount"];
  const ALL_POWERS: Name[] = ["powerList", "power", "otherPower"];
  const ACCOUNTS: Name[] = ["clientAccount", "otherClientAccount", "caseAccount", "otherCaseAccount"];
  const RECORDS: Name[] = ["clientList", "client", "clientAccount", "otherClientAccount", ...ALL_CASES, ...ALL_POWERS, "search"];
  // A case with client k under power p: every case, that client and power, the powers, the search, the case suggestions.
  const CASE_WRITE: Name[] = [...ALL_CASES, ...ALL_POWERS, "client", "clientAccount", "search", "caseSuggestions", "caseDetailSuggestions"];
  const case_of = (clientId: string) => ({ kind: "case", caseId: CASE, clients: [{ clientId, powerOfAttorneyId: "p" }] }) as const;

  const cases: Array<{ write: string; changes: WriteOperation[]; stale: Name[] }> = [
    { write: "gate step", changes: [{ kind: "status" }], stale: ["status"] },
    { write: "settings save that failed without a copy", changes: [{ kind: "settings" }], stale: ["settings"] },
    { write: "backup", changes: [{ kind: "backup" }], stale: ["backup"] },
    { write: "client", changes: [{ kind: "clientOrPowerOfAttorney" }], stale: RECORDS },
    {
      write: "power of attorney",
      changes: [{ kind: "clientOrPowerOfAttorney" }, { kind: "powerOfAttorneySuggestions" }],
      stale: [...RECORDS, "powerSuggestions", "powerDetailSuggestions"],
    },
    { write: "case", changes: [case_of("k")], stale: CASE_WRITE },
    { write: "case opponent", changes: [{ kind: "caseOpponent", caseId: CASE }], stale: ["case", "caseSummary", "caseAccount"] },
    {
      write: "case clients replaced (k left, k2 came)",
      changes: [case_of("k"), case_of("k2"), { kind: "caseClients", caseId: CASE, clientIds: ["k", "k2"] }],
      stale: [...CASE_WRITE, "clientList", "otherClientAccount", "payments", "expenses"],
    },
    { write: "payment", changes: [{ kind: "payment", caseId: CASE, payerClientId: "k" }], stale: ["payments", ...ACCOUNTS] },
    { write: "expense", changes: [{ kind: "expense", caseId: CASE, clientId: "k" }], stale: ["expenses", ...ACCOUNTS] },
    { write: "fee agreement", changes: [{ kind: "feeAgreement", caseId: CASE }], stale: ACCOUNTS },
    { write: "hearing", changes: [{ kind: "hearing", caseId: CASE }], stale: ["hearings", "caseSummary", "today", "agenda"] },
    {
      write: "task",
      changes: [{ kind: "taskCompletion", caseId: CASE, clientId: "k" }],
      stale: ["tasks", "today", "agenda", "case", "caseSummary", "caseAccount", "client", "clientAccount"],
    },
    {
      write: "attachment",
      changes: [{ kind: "attachment", caseId: CASE, clientId: "k", powerOfAttorneyId: "p" }],
      stale: ["attachments", "case", "caseSummary", "caseAccount", "client", "clientAccount", "power"],
    },
    {
      write: "permanent deletion",
      changes: [{ kind: "permanentDeletion" }],
      stale: (Object.keys(K) as Name[]).filter((name) => !["status", "settings"].includes(name)),
    },
  ];

  it.each(cases)("after a $write", async ({ changes, stale }) => {
    const client = test_query_client();
    seed(client, Object.values(K));
    await invalidate_after_write(client, changes);
    expect(stale_keys(client)).toEqual([...new Set(stale)].map((name) => JSON.stringify(K[name])).sort());
  });
});

describe("reset_to_locked", () => {
  it("keeps only the locked status, clears mutations and asks for the status again", async () => {
    const shell = install_fake_shell().on("app_get_status", LOCKED_STATUS);
    const client = test_query_client();
    client.setQueryData(QUERY_KEYS.appStatus, { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
    seed(client, [QUERY_KEYS.settings, QUERY_KEYS.case(CASE), QUERY_KEYS.searchResults("x")]);
    await client.getMutationCache().build(client, { mutationFn: async () => 1 }).execute(undefined);

    await reset_to_locked(client);

    expect(client.getQueryCache().getAll().map((q) => q.queryKey)).toEqual([QUERY_KEYS.appStatus]);
    expect(client.getQueryData(QUERY_KEYS.appStatus)).toEqual(LOCKED_STATUS);
    expect(client.getMutationCache().getAll()).toHaveLength(0);
    expect(shell.calls_of("app_get_status")).toHaveLength(1);
  });
});
