import { describe, expect, it } from "vitest";
import type { CommandCall } from "./client";

// What `call` accepts, checked by the type check (`npx tsc -b`): each line
// marked `@ts-expect-error` is a call the back end would reject, and the
// check fails if the page's types let it through.
const calls: CommandCall[] = [
  ["client_get", { id: "c1" }],
  ["app_get_status"],
  ["app_unlock", { password: "secret" }],
  ["settings_set_usage_counters", { enabled: true }],
  ["case_set_clients", { input: { caseId: "k1", clients: [] } }],
  ["deletion_preview", { target: { kind: "client", id: "c1" } }],
  ["deletion_preview", { target: { kind: "all" } }],
  ["backup_prepare_restore", { token: "t", credential: null }],
  ["backup_prepare_restore", { token: "t", credential: { kind: "password", secret: "s" } }],
  ["export_create", { caseId: null, stamp: "2030-01-01-1000" }],
  ["app_change_password", { currentPassword: "a", newPassword: "b" }],
  // @ts-expect-error a deletion target's kind the decoder does not know
  ["deletion_preview", { target: { kind: "CLIENT", id: "c1" } }],
  // @ts-expect-error a client's target without its id
  ["deletion_preview", { target: { kind: "client" } }],
  // @ts-expect-error a key read by the command's own decoder left out
  ["app_recover_access", { recoveryKey: "k" }],
  // @ts-expect-error a key the command's own decoder does not read
  ["export_create", { stamp: "2030-01-01-1000", folder: "x" }],
  // @ts-expect-error a settings' language outside its list
  ["settings_update", { input: { language: "fr", theme: "light", dateFormat: "yyyy-MM-dd", weekStartsOn: 6, lockTimeoutMinutes: 15, keepRunningInTray: false } }],
  // @ts-expect-error a key the command does not decode
  ["client_get", { clientId: "c1" }],
  // @ts-expect-error the argument left out
  ["client_get"],
  // @ts-expect-error a text where a flag is decoded
  ["settings_set_usage_counters", { enabled: "yes" }],
  // @ts-expect-error a record of another command
  ["hearing_create", { input: { query: "x" } }],
  // @ts-expect-error an argument to a command that takes none
  ["app_get_status", { id: "c1" }],
  // @ts-expect-error a name the command table does not hold
  ["client_fetch", { id: "c1" }],
];

describe("call's arguments", () => {
  it("are typed by command", () => {
    expect(calls.every((c) => typeof c[0] === "string")).toBe(true);
  });
});
