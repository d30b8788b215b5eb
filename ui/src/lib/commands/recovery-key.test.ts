import { afterEach, describe, expect, it } from "vitest";
import { install_fake_shell } from "@/testing/fake-shell";
import { CommandClient } from "./client";
import { bump_session_generation } from "./invoke";
import { clear_unseen_recovery_key, is_recovery_key_unseen, receive_recovery_key } from "./recovery-key";

const KEY = "a".repeat(64);

afterEach(() => clear_unseen_recovery_key());

describe("answers that carry a new recovery key", () => {
  it.each([
    ["app_initialize", () => CommandClient.initialize({ fullName: "م", password: "p".repeat(12), language: "ar" })],
    ["app_replace_recovery_key", () => CommandClient.replaceRecoveryKey("current password")],
  ] as const)("%s delivers its key even when a lock came in between", async (cmd, send) => {
    const shell = install_fake_shell().on(cmd, { recoveryKey: KEY }).on("app_lock", null).hold(cmd);
    const answer = send();
    await CommandClient.lock();
    shell.release(cmd);
    await expect(answer).resolves.toEqual({ recoveryKey: KEY });
  });

  it("still drops the result of other session-changing commands after a lock", async () => {
    const shell = install_fake_shell().on("app_change_password", null).on("app_lock", null).hold("app_change_password");
    const answer = CommandClient.changePassword("old password", "new password 12");
    await CommandClient.lock();
    shell.release("app_change_password");
    await expect(answer).rejects.toMatchObject({ code: "APP_LOCKED", message: "Session changed." });
  });

  it("reports an undisturbed answer as such and raises no notice", async () => {
    install_fake_shell().on("app_replace_recovery_key", { recoveryKey: KEY });
    await expect(receive_recovery_key(() => CommandClient.replaceRecoveryKey("pw"))).resolves.toEqual({
      recoveryKey: KEY,
      sessionChanged: false,
    });
    expect(is_recovery_key_unseen()).toBe(false);
  });

  it("raises the unseen notice when the session changed before the answer", async () => {
    const shell = install_fake_shell().on("app_replace_recovery_key", { recoveryKey: KEY }).hold("app_replace_recovery_key");
    const received = receive_recovery_key(() => CommandClient.replaceRecoveryKey("pw"));
    bump_session_generation(); // the "vault-locked" event
    shell.release("app_replace_recovery_key");
    await expect(received).resolves.toEqual({ recoveryKey: KEY, sessionChanged: true });
    expect(is_recovery_key_unseen()).toBe(true);
  });

  it("passes a failure on and raises no notice", async () => {
    install_fake_shell().on("app_replace_recovery_key", () => {
      throw { code: "INVALID_PASSWORD", message: "m", details: null, diagnostic: null };
    });
    await expect(receive_recovery_key(() => CommandClient.replaceRecoveryKey("pw"))).rejects.toMatchObject({ code: "INVALID_PASSWORD" });
    expect(is_recovery_key_unseen()).toBe(false);
  });
});
