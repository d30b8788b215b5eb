// The gate state machine: from the back end's status and the root's own
// override it decides what the page shows.

import type { VaultStatus } from "@/lib/commands/types";

export type ComputedGate = "loading" | "setup" | "unlock" | "ready";
export type GateOverride = "recovery" | "restore" | "recovery-key";
export type EffectiveGate = ComputedGate | GateOverride;

export interface StatusQueryView {
  isPending: boolean;
  isError: boolean;
  data: VaultStatus | undefined;
}

export function compute_gate(query: StatusQueryView): ComputedGate {
  const status = query.data;
  if (query.isPending || !status) return "loading";
  if (!status.initialized) return "setup";
  if (!status.unlocked) return "unlock";
  return "ready";
}

export interface GateState {
  override: GateOverride | null;
  pendingRecoveryKey: string | null;
}

export const INITIAL_GATE_STATE: GateState = { override: null, pendingRecoveryKey: null };

export type GateEvent =
  | { type: "switch-to-recovery" }
  | { type: "back-to-unlock" }
  | { type: "switch-to-restore" }
  | { type: "leave-restore" }
  | { type: "restored" }
  | { type: "setup-succeeded"; recoveryKey: string }
  | { type: "unlocked" }
  | { type: "recovered" }
  | { type: "recovery-key-saved" }
  | { type: "locked" }
  | { type: "vault-locked" };

export function gate_reducer(state: GateState, event: GateEvent): GateState {
  switch (event.type) {
    case "switch-to-recovery":
      return { ...state, override: "recovery" };
    case "switch-to-restore":
      return { ...state, override: "restore" };
    case "setup-succeeded":
      // The key must be seen and saved before the application opens.
      return { override: "recovery-key", pendingRecoveryKey: event.recoveryKey };
    case "recovery-key-saved":
    case "vault-locked":
      return INITIAL_GATE_STATE;
    case "back-to-unlock":
    case "leave-restore":
    case "restored":
    case "unlocked":
    case "recovered":
    case "locked":
      return { ...state, override: null };
  }
}

export function effective_gate(computed: ComputedGate, state: GateState): EffectiveGate {
  return state.override ?? computed;
}

export type GateProblem = "interrupted" | "incomplete" | "status-failed";

/** The start-up problem that blocks the gate screens, if any. */
export function gate_problem(query: StatusQueryView, effective: EffectiveGate): GateProblem | undefined {
  if (query.isError) return "status-failed";
  if (query.data?.vaultState === "INTERRUPTED") return "interrupted";
  if (query.data?.vaultState === "INCOMPLETE" && effective !== "restore") return "incomplete";
  return undefined;
}
