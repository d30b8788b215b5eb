import { describe, expect, it, vi } from "vitest";
import { act, waitFor } from "@testing-library/react";
import { useQuery } from "@tanstack/react-query";
import { install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { CommandClient } from "./client";
import { LOCKED_STATUS, QUERY_KEYS } from "./cache";
import { useVaultLockedListener } from "./vault-locked";

function Listener({ on_locked }: { on_locked: () => void }) {
  useVaultLockedListener(on_locked);
  const backups = useQuery({ queryKey: QUERY_KEYS.latestSuccessfulBackup, queryFn: () => CommandClient.latestSuccessfulBackup() });
  return <p>{backups.status}</p>;
}

describe("useVaultLockedListener", () => {
  it("shows the locked status at once, drops the pending result and asks for the status", async () => {
    const shell = install_fake_shell()
      .on("backup_latest_successful", { completedAt: "2026-10-03T09:00:00Z", archiveSizeBytes: 10 })
      .hold("backup_latest_successful")
      .on("app_get_status", LOCKED_STATUS)
      .hold("app_get_status");
    const on_locked = vi.fn();
    const { client } = render_with_client(<Listener on_locked={on_locked} />);
    client.setQueryData(QUERY_KEYS.appStatus, { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
    await waitFor(() => expect(shell.listener_count("vault-locked")).toBe(1));
    expect(shell.calls_of("plugin:event|listen")[0]?.args).toMatchObject({ event: "vault-locked", target: { kind: "Any" } });

    act(() => shell.emit("vault-locked"));

    expect(on_locked).toHaveBeenCalledTimes(1);
    expect(client.getQueryData(QUERY_KEYS.appStatus)).toEqual(LOCKED_STATUS);
    await waitFor(() => expect(shell.calls_of("app_get_status")).toHaveLength(1));
    shell.release("backup_latest_successful");
    shell.release("app_get_status");
    await waitFor(() => expect(client.getQueryData(QUERY_KEYS.latestSuccessfulBackup)).toBeUndefined());
  });

  it("ends the subscription on unmount", async () => {
    const shell = install_fake_shell().on("backup_latest_successful", null);
    const { unmount } = render_with_client(<Listener on_locked={() => undefined} />);
    await waitFor(() => expect(shell.listener_count("vault-locked")).toBe(1));
    unmount();
    await waitFor(() => expect(shell.listener_count("vault-locked")).toBe(0));
  });

  it("ends a subscription that completes only after the unmount", async () => {
    const shell = install_fake_shell().on("backup_latest_successful", null);
    const { unmount } = render_with_client(<Listener on_locked={() => undefined} />);
    unmount();
    await waitFor(() => expect(shell.calls_of("plugin:event|unlisten")).toHaveLength(1));
    expect(shell.listener_count("vault-locked")).toBe(0);
  });

  it("subscribes to nothing outside the shell", () => {
    expect(() => render_with_client(<Listener on_locked={() => undefined} />)).not.toThrow();
  });
});
