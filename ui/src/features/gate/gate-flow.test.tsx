// The gate screens inside the application root: how a new recovery key or a
// new password survives, or is announced, across a lock.

import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { BrowserRouter } from "react-router";
import { Gate } from "@/app/app-root";
import { clear_new_password_notice, is_new_password_notice_raised } from "@/lib/commands/new-password";
import { clear_unseen_recovery_key } from "@/lib/commands/recovery-key";
import type { VaultStatus } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { load_all_screens } from "@/app/routes";

const KEY = "00112233445566778899aabbccddeeff".repeat(2);
const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const gate_screen = () => document.querySelector("[data-gate]")?.getAttribute("data-gate");

function input_of(label: string): HTMLInputElement {
  return screen.getByLabelText((text) => text.replace("*", "").trim() === label, { selector: "input" }) as HTMLInputElement;
}

function start(status: () => VaultStatus, path = "/") {
  const shell = install_fake_shell()
    .on("app_get_status", status)
    .on("settings_get", { language: "ar", theme: "system", dateFormat: "dd/MM/yyyy", weekStartsOn: 6, usageCountersEnabled: false, lockTimeoutMinutes: 15, keepRunningInTray: true })
    .on("app_initialize", { recoveryKey: KEY });
  window.history.replaceState(null, "", path);
  render_with_client(
    <BrowserRouter>
      <Gate />
    </BrowserRouter>,
  );
  return shell;
}

async function set_up(user: ReturnType<typeof userEvent.setup>) {
  await waitFor(() => expect(gate_screen()).toBe("setup"));
  await user.type(input_of(t("gate.fields.fullName")), "منى عادل");
  await user.type(input_of(t("gate.fields.password")), "a long password");
  await user.type(input_of(t("gate.fields.confirmPassword")), "a long password");
  await user.click(screen.getByRole("button", { name: t("gate.submit.setup") }));
}

/** A fresh vault set up through the screen, up to the recovery-key step. */
async function through_set_up() {
  let status: VaultStatus = { initialized: false, unlocked: false, vaultState: "EMPTY" };
  const shell = start(() => status);
  shell.on("app_initialize", () => {
    status = { initialized: true, unlocked: true, vaultState: "UNLOCKED" };
    return { recoveryKey: KEY };
  });
  await set_up(userEvent.setup());
  await waitFor(() => expect(gate_screen()).toBe("recovery-key"));
  const lock = async () => {
    status = { initialized: true, unlocked: false, vaultState: "LOCKED" };
    await act(async () => shell.emit("vault-locked"));
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
  };
  return { shell, lock };
}

afterEach(() => {
  clear_unseen_recovery_key();
  clear_new_password_notice();
});

// The whole page at once: every screen's code loaded ahead, as the window has it at hand.
beforeAll(load_all_screens, 120_000);

describe("the recovery key of a fresh set-up", () => {
  it("is shown before the application although the vault is already open", async () => {
    await through_set_up();
    expect(screen.getByRole("group", { name: t("gate.fields.recoveryKey") }).textContent?.replace(/ /g, "")).toBe(KEY);
  });

  it("a vault-locked event while it is shown goes to unlock, forgets the key and says plainly that one was made", async () => {
    const { lock } = await through_set_up();
    await lock();
    expect(screen.queryByRole("group", { name: t("gate.fields.recoveryKey") })).toBeNull();
    expect(screen.getByRole("status").textContent).toBe(t("gate.recoveryKeyUnseen"));
  });

  it("an answer that comes after a vault-locked event is not shown over the locked vault, but announced", async () => {
    let status: VaultStatus = { initialized: false, unlocked: false, vaultState: "EMPTY" };
    const shell = start(() => status).hold("app_initialize");
    const user = userEvent.setup();
    await set_up(user);
    await waitFor(() => expect(shell.calls_of("app_initialize")).toHaveLength(1));
    status = { initialized: true, unlocked: false, vaultState: "LOCKED" };
    await act(async () => shell.emit("vault-locked"));
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
    await act(async () => shell.release("app_initialize"));
    expect(await screen.findByText(t("gate.recoveryKeyUnseen"))).toBeTruthy();
    expect(gate_screen()).toBe("unlock");
    expect(screen.queryByText(t("errors.APP_LOCKED"))).toBeNull();
  });
});

describe("a new password whose answer comes after a vault-locked event", () => {
  const LOCKED: VaultStatus = { initialized: true, unlocked: false, vaultState: "LOCKED" };
  const UNLOCKED: VaultStatus = { initialized: true, unlocked: true, vaultState: "UNLOCKED" };
  const NEW_PASSWORD = "a new password";

  /** The lock arrives while `cmd` runs; its answer comes on the unlock screen. */
  async function lock_then_answer(shell: ReturnType<typeof start>, cmd: string, lock: () => void) {
    await waitFor(() => expect(shell.calls_of(cmd)).toHaveLength(1));
    lock();
    await act(async () => shell.emit("vault-locked"));
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
    await act(async () => shell.release(cmd));
  }

  it("recovery: the unlock screen says the new password is in force instead of reporting a failure; unlocking ends the notice", async () => {
    let status = LOCKED;
    const shell = start(() => status)
      .on("app_recover_access", null)
      .hold("app_recover_access")
      .on("app_unlock", () => {
        status = UNLOCKED;
        return null;
      });
    const user = userEvent.setup();
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
    await user.click(screen.getByRole("button", { name: t("gate.haveRecoveryKey") }));
    await user.type(input_of(t("gate.fields.recoveryKey")), KEY);
    await user.type(input_of(t("gate.fields.newPassword")), NEW_PASSWORD);
    await user.type(input_of(t("gate.fields.confirmPassword")), NEW_PASSWORD);
    await user.click(screen.getByRole("button", { name: t("gate.submit.recovery") }));
    // The back end finished the recovery but, locked meanwhile, left the vault locked.
    await lock_then_answer(shell, "app_recover_access", () => undefined);
    expect((await screen.findByRole("status")).textContent).toBe(t("gate.passwordChangedWhileLocking"));
    expect(gate_screen()).toBe("unlock");
    expect(screen.queryByRole("alert")).toBeNull();

    await user.type(input_of(t("gate.fields.password")), NEW_PASSWORD);
    await user.click(screen.getByRole("button", { name: t("gate.submit.unlock") }));
    await waitFor(() => expect(gate_screen()).toBeUndefined());
    expect(shell.calls_of("app_unlock")[0]?.args).toEqual({ password: NEW_PASSWORD });
    expect(is_new_password_notice_raised()).toBe(false);
  });

  it("password change on the settings page: the unlock screen that follows says to use the new password", async () => {
    let status = UNLOCKED;
    const shell = start(() => status, "/settings?tab=security")
      .on("profile_get", { fullName: "منى عادل", barNumber: null, phone: null, officeAddress: null, defaultCurrency: "EGP" })
      .on("settings_tray_available", true)
      .on("app_change_password", null)
      .hold("app_change_password");
    const user = userEvent.setup();
    await screen.findByLabelText(t("settings.lockTimeout"));
    await user.type(input_of(t("settings.security.currentPassword")), "the old password");
    await user.type(input_of(t("gate.fields.newPassword")), NEW_PASSWORD);
    await user.type(input_of(t("gate.fields.confirmPassword")), NEW_PASSWORD);
    await user.click(screen.getByRole("button", { name: t("settings.security.passwordTitle") }));
    await lock_then_answer(shell, "app_change_password", () => {
      status = LOCKED;
    });
    expect((await screen.findByRole("status")).textContent).toBe(t("gate.passwordChangedWhileLocking"));
    expect(screen.queryByText(t("settings.security.passwordError"))).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
