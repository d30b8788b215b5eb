import { afterEach, describe, expect, it, vi } from "vitest";
import { install_fake_shell, app_error } from "@/testing/fake-shell";
import { CommandClient } from "./client";
import { bump_session_generation, GATE_RETRY_LIMIT, GATE_RETRY_MS, invoke_command, send_when_gate_free, SESSION_CHANGING_COMMANDS } from "./invoke";

const SESSION_CHANGED = { code: "APP_LOCKED", message: "Session changed.", details: null };

describe("invoke_command session guard", () => {
  it("drops a list result that arrives after a lock was sent", async () => {
    const shell = install_fake_shell().on("case_list", [{ id: "c1" }]).on("app_lock", null).hold("case_list");
    const list = CommandClient.caseList({});
    await CommandClient.lock();
    shell.release("case_list");
    await expect(list).rejects.toEqual(SESSION_CHANGED);
  });

  it("delivers the result of an unlock when no other session change happened", async () => {
    install_fake_shell().on("app_unlock", null);
    await expect(CommandClient.unlock("correct horse battery")).resolves.toBeNull();
  });

  it("drops the first of two overlapping unlocks and delivers the second", async () => {
    const shell = install_fake_shell().on("app_unlock", null).hold("app_unlock");
    const first = CommandClient.unlock("one");
    const second = CommandClient.unlock("two");
    shell.release("app_unlock");
    shell.release("app_unlock");
    await expect(first).rejects.toEqual(SESSION_CHANGED);
    await expect(second).resolves.toBeNull();
  });

  // A set-up, a recovery, a password change, a key replacement, a restore
  // commit and a deletion commit are in force when they answer; every other
  // session change is undone or overtaken by the one that came in between.
  const DELIVERED_AFTER_A_LOCK = new Set([
    "app_initialize",
    "app_recover_access",
    "app_change_password",
    "app_replace_recovery_key",
    "backup_commit_restore",
    "deletion_commit",
  ]);

  it.each([...SESSION_CHANGING_COMMANDS])("%s: its answer after a vault-locked event is delivered only when it is a change in force", async (cmd) => {
    const shell = install_fake_shell().on(cmd, { done: cmd }).hold(cmd);
    const answer = invoke_command(cmd, {});
    bump_session_generation();
    shell.release(cmd);
    if (DELIVERED_AFTER_A_LOCK.has(cmd)) await expect(answer).resolves.toEqual({ done: cmd });
    else await expect(answer).rejects.toEqual(SESSION_CHANGED);
  });

  it("passes a failure on as received even after a session change", async () => {
    const failure = app_error("CASE_NOT_FOUND");
    const shell = install_fake_shell().on("case_get", () => {
      throw failure;
    }).on("app_lock", null).hold("case_get");
    const get = CommandClient.caseGet("x");
    await CommandClient.lock();
    shell.release("case_get");
    await expect(get).rejects.toBe(failure);
  });

  it("keeps results of commands that are not session changing across each other", async () => {
    const shell = install_fake_shell().on("client_list", []).on("case_list", []).hold("client_list");
    const clients = CommandClient.clientList({});
    await CommandClient.caseList({});
    shell.release("client_list");
    await expect(clients).resolves.toEqual([]);
  });

  it("rejects every command with a plain text outside the shell", async () => {
    await expect(invoke_command("app_get_status")).rejects.toEqual(expect.any(String));
  });
});

describe("send_when_gate_free", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  /** A settings save refused as busy `busy` times (for ever when null), then stored. */
  function gate_held(busy: number | null, refusal = app_error("OPERATION_BUSY")) {
    let refused = 0;
    const shell = install_fake_shell().on("settings_update", (args: Record<string, unknown>) => {
      if (busy !== null && refused >= busy) return args.input;
      refused += 1;
      throw refusal;
    });
    return { shell, sent: () => shell.calls_of("settings_update").length };
  }
  const save = () => send_when_gate_free(() => CommandClient.updateSettings({ language: "en" } as never));

  it.each([
    ["at once when the gate is free", 0],
    ["after one busy answer", 1],
    ["after busy answers up to the last allowed try", GATE_RETRY_LIMIT - 1],
  ])("stores the write %s, trying again every GATE_RETRY_MS", async (_when, busy) => {
    vi.useFakeTimers();
    const { sent } = gate_held(busy);
    const answer = save();
    for (let waited = 0; waited < busy; waited += 1) {
      await vi.advanceTimersByTimeAsync(GATE_RETRY_MS - 1);
      expect(sent()).toBe(waited + 1);
      await vi.advanceTimersByTimeAsync(1);
    }
    await expect(answer).resolves.toEqual({ language: "en" });
    expect(sent()).toBe(busy + 1);
  });

  it("passes the busy refusal on after its last try", async () => {
    vi.useFakeTimers();
    const refusal = app_error("OPERATION_BUSY");
    const { sent } = gate_held(null, refusal);
    const outcome = expect(save()).rejects.toBe(refusal);
    await vi.advanceTimersByTimeAsync(GATE_RETRY_MS * GATE_RETRY_LIMIT);
    await outcome;
    expect(sent()).toBe(GATE_RETRY_LIMIT);
    await vi.advanceTimersByTimeAsync(GATE_RETRY_MS * 10);
    expect(sent()).toBe(GATE_RETRY_LIMIT);
  });

  it.each(["VALIDATION_FAILED", "APP_LOCKED", "OPERATION_FAILED"])("passes %s on at once, without trying again", async (code) => {
    const refusal = app_error(code);
    const shell = install_fake_shell().on("settings_update", () => {
      throw refusal;
    });
    await expect(save()).rejects.toBe(refusal);
    expect(shell.calls_of("settings_update")).toHaveLength(1);
  });

  it("stops waiting when the session changes between two tries", async () => {
    vi.useFakeTimers();
    const { sent } = gate_held(null);
    const outcome = expect(save()).rejects.toEqual(SESSION_CHANGED);
    await vi.advanceTimersByTimeAsync(GATE_RETRY_MS);
    expect(sent()).toBe(2);
    bump_session_generation();
    await vi.advanceTimersByTimeAsync(GATE_RETRY_MS * 5);
    await outcome;
    expect(sent()).toBe(2);
  });
});

describe("CommandClient arguments", () => {
  it.each([
    ["status", () => CommandClient.status(), "app_get_status", {}],
    ["recover", () => CommandClient.recover("k", "p"), "app_recover_access", { recoveryKey: "k", newPassword: "p" }],
    ["updateProfile", () => CommandClient.updateProfile({ fullName: "a", barNumber: null, phone: null, officeAddress: null, defaultCurrency: "EGP" }), "profile_update", { profile: { fullName: "a", barNumber: null, phone: null, officeAddress: null, defaultCurrency: "EGP" } }],
    ["powerOfAttorneyList", () => CommandClient.powerOfAttorneyList(), "power_of_attorney_list", { input: {} }],
    ["hearingList", () => CommandClient.hearingList(), "hearing_list", { input: {} }],
    ["createExport", () => CommandClient.createExport(null, "2026-10-03-0915"), "export_create", { caseId: null, stamp: "2026-10-03-0915" }],
    ["prepareBackupRestore", () => CommandClient.prepareBackupRestore("t", null), "backup_prepare_restore", { token: "t", credential: null }],
    ["dashboardSummary", () => CommandClient.dashboardSummary("2026-10-03"), "dashboard_get_summary", { today: "2026-10-03" }],
    ["searchGlobal", () => CommandClient.searchGlobal("أحمد"), "search_global", { query: "أحمد" }],
    ["financeClientSummary", () => CommandClient.financeClientSummary("id1"), "finance_client_summary", { id: "id1" }],
  ] as const)("%s sends its command with its argument keys", async (_name, run, cmd, args) => {
    const shell = install_fake_shell().on(cmd, null);
    await run();
    expect(shell.calls).toEqual([{ cmd, args }]);
  });
});
