import { afterEach, describe, expect, it } from "vitest";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { CommandClient } from "./client";
import { bump_session_generation } from "./invoke";
import { clear_new_password_notice, is_new_password_notice_raised, receive_new_password } from "./new-password";

afterEach(() => clear_new_password_notice());

const SENDS = [
  ["app_recover_access", () => CommandClient.recover("0123 4567", "a new password")],
  ["app_change_password", () => CommandClient.changePassword("old password", "a new password")],
] as const;

describe("answers that put a new password in force", () => {
  it.each(SENDS)("%s is delivered, not reported as failed, when a lock came in between", async (cmd, send) => {
    const shell = install_fake_shell().on(cmd, null).on("app_lock", null).hold(cmd);
    const answer = send();
    await CommandClient.lock();
    shell.release(cmd);
    await expect(answer).resolves.toBeNull();
  });

  it.each(SENDS)("%s after a vault-locked event raises the notice at once", async (cmd, send) => {
    const shell = install_fake_shell().on(cmd, null).hold(cmd);
    const received = receive_new_password(send);
    bump_session_generation();
    shell.release(cmd);
    await expect(received).resolves.toEqual({ sessionChanged: true });
    expect(is_new_password_notice_raised()).toBe(true);
  });

  it("an undisturbed answer ends a notice left by an earlier one", async () => {
    const shell = install_fake_shell().on("app_recover_access", null).hold("app_recover_access");
    const first = receive_new_password(() => CommandClient.recover("k", "first new password"));
    bump_session_generation();
    shell.release("app_recover_access");
    await first;
    expect(is_new_password_notice_raised()).toBe(true);
    install_fake_shell().on("app_recover_access", null);
    await expect(receive_new_password(() => CommandClient.recover("k", "second new password"))).resolves.toEqual({ sessionChanged: false });
    expect(is_new_password_notice_raised()).toBe(false);
  });

  it("passes a failure on, even after a lock, and raises no notice", async () => {
    const failure = app_error("INVALID_PASSWORD");
    const shell = install_fake_shell().on("app_change_password", () => {
      throw failure;
    }).hold("app_change_password");
    const received = receive_new_password(() => CommandClient.changePassword("wrong", "a new password"));
    bump_session_generation();
    shell.release("app_change_password");
    await expect(received).rejects.toBe(failure);
    expect(is_new_password_notice_raised()).toBe(false);
  });
});
