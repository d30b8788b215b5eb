import { describe, expect, it } from "vitest";
import type { VaultStatus } from "@/lib/commands/types";
import { INITIAL_GATE_STATE, compute_gate, effective_gate, gate_problem, gate_reducer, type GateEvent, type GateState } from "./gate";

const EMPTY: VaultStatus = { initialized: false, unlocked: false, vaultState: "EMPTY" };
const LOCKED: VaultStatus = { initialized: true, unlocked: false, vaultState: "LOCKED" };
const UNLOCKED: VaultStatus = { initialized: true, unlocked: true, vaultState: "UNLOCKED" };
const loaded = (data: VaultStatus) => ({ isPending: false, isError: false, data });

describe("gate state machine", () => {
  it.each([
    ["loading", { isPending: true, isError: false, data: undefined }, "loading"],
    ["not initialized", loaded(EMPTY), "setup"],
    ["initialized and locked", loaded(LOCKED), "unlock"],
    ["unlocked", loaded(UNLOCKED), "ready"],
  ] as const)("computes %s", (_label, query, expected) => {
    expect(compute_gate(query)).toBe(expected);
  });

  it.each([
    ["the status query fails", { isPending: false, isError: true, data: undefined }, "loading", "status-failed"],
    ["an interrupted vault", loaded({ ...LOCKED, vaultState: "INTERRUPTED" }), "unlock", "interrupted"],
    ["an incomplete vault", loaded({ ...LOCKED, vaultState: "INCOMPLETE" }), "unlock", "incomplete"],
    ["an incomplete vault being restored", loaded({ ...LOCKED, vaultState: "INCOMPLETE" }), "restore", undefined],
    ["a locked vault", loaded(LOCKED), "unlock", undefined],
  ] as const)("shows the problem screen for %s", (_label, query, gate, expected) => {
    expect(gate_problem(query, gate)).toBe(expected);
  });

  // From the gate the user sees, an event leads to the next one.
  it.each<[string, VaultStatus, GateEvent[], VaultStatus, string]>([
    ["set-up keeps the recovery key screen although unlocked", EMPTY, [{ type: "setup-succeeded", recoveryKey: "k" }], UNLOCKED, "recovery-key"],
    ["saving the recovery key opens the application", EMPTY, [{ type: "setup-succeeded", recoveryKey: "k" }, { type: "recovery-key-saved" }], UNLOCKED, "ready"],
    ["set-up offers a restore", EMPTY, [{ type: "switch-to-restore" }], EMPTY, "restore"],
    ["unlocking", LOCKED, [{ type: "unlocked" }], UNLOCKED, "ready"],
    ["asking for recovery", LOCKED, [{ type: "switch-to-recovery" }], LOCKED, "recovery"],
    ["recovering", LOCKED, [{ type: "switch-to-recovery" }, { type: "recovered" }], UNLOCKED, "ready"],
    ["back from recovery", LOCKED, [{ type: "switch-to-recovery" }, { type: "back-to-unlock" }], LOCKED, "unlock"],
    ["a restore ends in the computed gate", LOCKED, [{ type: "switch-to-restore" }, { type: "restored" }], LOCKED, "unlock"],
    ["leaving a restore", EMPTY, [{ type: "switch-to-restore" }, { type: "leave-restore" }], EMPTY, "setup"],
    ["locking", UNLOCKED, [{ type: "locked" }], LOCKED, "unlock"],
    ["vault-locked while the recovery key is shown", EMPTY, [{ type: "setup-succeeded", recoveryKey: "k" }, { type: "vault-locked" }], LOCKED, "unlock"],
  ])("%s", (_label, _before, events, after, expected) => {
    const state = events.reduce<GateState>(gate_reducer, INITIAL_GATE_STATE);
    expect(effective_gate(compute_gate(loaded(after)), state)).toBe(expected);
  });

  it("forgets the recovery key when the vault is locked or the key was saved", () => {
    const shown = gate_reducer(INITIAL_GATE_STATE, { type: "setup-succeeded", recoveryKey: "abc" });
    expect(shown.pendingRecoveryKey).toBe("abc");
    expect(gate_reducer(shown, { type: "vault-locked" }).pendingRecoveryKey).toBeNull();
    expect(gate_reducer(shown, { type: "recovery-key-saved" }).pendingRecoveryKey).toBeNull();
  });
});
