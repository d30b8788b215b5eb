import { describe, expect, it } from "vitest";
import { install_fake_shell } from "@/testing/fake-shell";
import { seed, stale_keys } from "@/testing/query-cache";
import { test_query_client } from "@/testing/render";
import { LOCKED_STATUS, QUERY_KEYS, invalidate_accounts, invalidate_after_write, reset_to_locked } from "./cache";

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
