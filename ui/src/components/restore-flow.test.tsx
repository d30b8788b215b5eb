import { afterEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { clearRestored, RESTORE_ACTIONS, restoredPasswordSource, wasRestored } from "@/lib/commands/restored";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { RestoreFlow, type RestoreFlowProps } from "./restore-flow";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const SELECTION = { token: "sel-1", fileName: "qaderly-2026-01-05.qxvbackup" };
const PREPARED = { token: "prep-1", createdAt: "2026-01-05T10:00:00Z", documentCount: 3, passwordSource: "backupPassword" };
const LOCKED = { initialized: true, unlocked: false, vaultState: "LOCKED" };

function input_of(label: string): HTMLInputElement {
  return screen.getByLabelText((text) => text.replace("*", "").trim() === label, { selector: "input" }) as HTMLInputElement;
}

function show(props: Partial<Omit<RestoreFlowProps, "actions">> = {}) {
  const onRestored = vi.fn();
  const onCancel = vi.fn();
  const user = userEvent.setup();
  const view = render_with_client(<RestoreFlow actions={RESTORE_ACTIONS} onRestored={onRestored} onCancel={onCancel} {...props} />);
  return { user, onRestored, onCancel, ...view };
}

function shell_for_restore() {
  return install_fake_shell()
    .on("backup_select_for_restore", SELECTION)
    .on("backup_prepare_restore", PREPARED)
    .on("backup_commit_restore", null)
    .on("backup_cancel_restore", null)
    .on("app_get_status", LOCKED);
}

afterEach(() => clearRestored());

describe("restore flow", () => {
  it("with the session's key goes from the pick straight to the preview, commits, and tells the unlock screen", async () => {
    const shell = shell_for_restore();
    const { user, onRestored, client } = show({ useActiveKey: true, replacesWorkspace: true });
    client.setQueryData(["clients", "list"], []);
    expect(screen.getByText(t("restoreFrom.replaceWarning"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    expect(await screen.findByText(t("restoreFrom.backupPassword"))).toBeTruthy();
    expect(shell.calls_of("backup_prepare_restore")[0]?.args).toEqual({ token: "sel-1", credential: null });
    expect(screen.getByText(SELECTION.fileName)).toBeTruthy();
    expect(screen.getByRole("status").textContent).toContain("3");

    await user.click(screen.getByRole("button", { name: t("backups.restoreConfirm") }));
    await waitFor(() => expect(onRestored).toHaveBeenCalled());
    expect(shell.calls_of("backup_commit_restore")[0]?.args).toEqual({ token: "prep-1" });
    expect(wasRestored()).toBe(true);
    expect(restoredPasswordSource()).toBe("backupPassword");
    // The page was reset to the locked state before the flow handed over.
    expect(client.getQueryData(["clients", "list"])).toBeUndefined();
    expect(client.getQueryData(QUERY_KEYS.appStatus)).toEqual(LOCKED);
  });

  it("a check stops at the preview, without a confirm button", async () => {
    shell_for_restore();
    const { user } = show({ useActiveKey: true, replacesWorkspace: true, validateOnly: true });
    expect(screen.queryByText(t("restoreFrom.replaceWarning"))).toBeNull();
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    expect(await screen.findByRole("status")).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("backups.restoreConfirm") })).toBeNull();
    expect(screen.queryByText(t("restoreFrom.backupPassword"))).toBeNull();
  });

  it("a backup of another installation shows the credential form and the error; the password goes as typed", async () => {
    let answers = [() => { throw app_error("BACKUP_KEY_MISMATCH"); }, () => PREPARED];
    const shell = shell_for_restore().on("backup_prepare_restore", () => answers.shift()?.());
    const { user } = show({ useActiveKey: true });
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    expect(await screen.findByText(t("errors.BACKUP_KEY_MISMATCH"))).toBeTruthy();
    await user.type(input_of(t("restoreFrom.password")), "  old pass  ");
    await user.click(screen.getByRole("button", { name: t("restoreFrom.prepare") }));
    await screen.findByRole("button", { name: t("backups.restoreConfirm") });
    expect(shell.calls_of("backup_prepare_restore")[1]?.args).toEqual({
      token: "sel-1",
      credential: { kind: "password", secret: "  old pass  " },
    });
    answers = [];
  });

  it.each([
    ["a secret of spaces", "password", "   ", "", "", "restoreFrom.secretRequired"],
    ["an 11-character new password", "recoveryKey", "key", "a".repeat(11), "a".repeat(11), "restoreFrom.passwordMismatch"],
    ["a confirmation that differs", "recoveryKey", "key", "a".repeat(12), `${"a".repeat(12)} `, "restoreFrom.passwordMismatch"],
  ])("%s is refused before anything is sent", async (_name, kind, secret, password, confirm, message) => {
    const shell = shell_for_restore();
    const { user } = show();
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    await screen.findByRole("button", { name: t("restoreFrom.prepare") });
    if (kind === "recoveryKey") await user.click(screen.getByLabelText(t("restoreFrom.optionRecoveryKey")));
    await user.type(input_of(t(kind === "password" ? "restoreFrom.password" : "restoreFrom.recoveryKey")), secret);
    if (kind === "recoveryKey") {
      await user.type(input_of(t("restoreFrom.newPassword")), password);
      await user.type(input_of(t("restoreFrom.confirmPassword")), confirm);
    }
    await user.click(screen.getByRole("button", { name: t("restoreFrom.prepare") }));
    expect(await screen.findByText(t(message))).toBeTruthy();
    expect(shell.calls_of("backup_prepare_restore")).toEqual([]);
  });

  it("a refused recovery key empties the three fields and keeps the selection", async () => {
    const shell = shell_for_restore().on("backup_prepare_restore", () => {
      throw app_error("RECOVERY_KEY_INVALID");
    });
    const { user } = show();
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    await user.click(await screen.findByLabelText(t("restoreFrom.optionRecoveryKey")));
    await user.type(input_of(t("restoreFrom.recoveryKey")), "abcd-1234");
    await user.type(input_of(t("restoreFrom.newPassword")), "twelve chars!");
    await user.type(input_of(t("restoreFrom.confirmPassword")), "twelve chars!");
    await user.click(screen.getByRole("button", { name: t("restoreFrom.prepare") }));
    expect(await screen.findByText(t("errors.RECOVERY_KEY_INVALID"))).toBeTruthy();
    expect(shell.calls_of("backup_prepare_restore")[0]?.args).toEqual({
      token: "sel-1",
      credential: { kind: "recoveryKey", secret: "abcd-1234", newPassword: "twelve chars!", confirmPassword: "twelve chars!" },
    });
    for (const label of ["restoreFrom.recoveryKey", "restoreFrom.newPassword", "restoreFrom.confirmPassword"])
      expect(input_of(t(label)).value).toBe("");
    expect(screen.getByText(SELECTION.fileName)).toBeTruthy();
  });

  it("a dialog closed without a choice shows nothing", async () => {
    shell_for_restore().on("backup_select_for_restore", () => {
      throw app_error("OPERATION_CANCELLED");
    });
    const { user } = show();
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    await waitFor(() => expect((screen.getByRole("button", { name: t("restoreFrom.chooseFile") }) as HTMLButtonElement).disabled).toBe(false));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("cancel drops the back end's selection before leaving; unmounting drops it too", async () => {
    const shell = shell_for_restore();
    const { user, onCancel, unmount } = show();
    await user.click(screen.getByRole("button", { name: t("common.cancel") }));
    await waitFor(() => expect(onCancel).toHaveBeenCalled());
    expect(shell.calls_of("backup_cancel_restore")).toHaveLength(1);
    unmount();
    expect(shell.calls_of("backup_cancel_restore")).toHaveLength(2);
  });

  it("an interrupted commit resets the page to the locked state and shows the error", async () => {
    const shell = shell_for_restore().on("backup_commit_restore", () => {
      throw app_error("VAULT_INTERRUPTED");
    });
    const { user, onRestored } = show({ useActiveKey: true });
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    await user.click(await screen.findByRole("button", { name: t("backups.restoreConfirm") }));
    expect(await screen.findByText(t("errors.VAULT_INTERRUPTED"))).toBeTruthy();
    await waitFor(() => expect(shell.calls_of("app_get_status").length).toBeGreaterThan(0));
    expect(onRestored).not.toHaveBeenCalled();
    expect(wasRestored()).toBe(false);
  });
});
