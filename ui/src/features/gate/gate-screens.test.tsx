import { afterEach, describe, expect, it, vi } from "vitest";
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { recovery_key_display_form, recovery_key_lines } from "@/components/recovery-key-sheet";
import { bump_session_generation } from "@/lib/commands/invoke";
import { clear_unseen_recovery_key, is_recovery_key_unseen, mark_recovery_key_unseen } from "@/lib/commands/recovery-key";
import { markRestored, wasRestored } from "@/lib/commands/restored";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { GateScreens, type GateCallbacks, type GateScreen } from "./gate-screens";
import { recovery_schema, setup_schema } from "./api/vault";

const KEY = "0123456789abcdef".repeat(4);
const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);

/** The input of the field with exactly this label (the required mark aside). */
function input_of(label: string): HTMLInputElement {
  return screen.getByLabelText((text) => text.replace("*", "").trim() === label, { selector: "input" }) as HTMLInputElement;
}

function callbacks(): GateCallbacks {
  return {
    onSwitchToRecovery: vi.fn(),
    onBackToUnlock: vi.fn(),
    onSwitchToRestore: vi.fn(),
    onLeaveRestore: vi.fn(),
    onRestored: vi.fn(),
    onSetupSucceeded: vi.fn(),
    onUnlocked: vi.fn(),
    onRecovered: vi.fn(),
    onRecoveryKeySaved: vi.fn(),
  };
}

function show(gate: GateScreen, recoveryKey: string | null = null) {
  const cb = callbacks();
  const user = userEvent.setup();
  const view = render_with_client(<GateScreens screen={gate} recoveryKey={recoveryKey} {...cb} />);
  return { cb, user, ...view };
}

afterEach(() => clear_unseen_recovery_key());

describe("gate form rules", () => {
  const setup = (fullName: string, password: string, confirmPassword = password) =>
    setup_schema.safeParse({ fullName, password, confirmPassword });
  const messages = (result: ReturnType<typeof setup>) => (result.success ? [] : result.error.issues.map((i) => [i.path.join("."), i.message]));

  it.each([
    ["an 11-character password", setup("م", "a".repeat(11)), [["password", "gate.passwordTooShort"]]],
    ["a 12-character password", setup("م", "a".repeat(12)), []],
    ["a password of 12 spaces (not trimmed)", setup("م", " ".repeat(12)), []],
    ["a name of spaces", setup("   ", "a".repeat(12)), [["fullName", "forms.required"]]],
    ["a confirmation with a trailing space", setup("م", "a".repeat(12), `${"a".repeat(12)} `), [["confirmPassword", "gate.passwordMismatch"]]],
  ])("set-up: %s", (_name, result, expected) => {
    expect(messages(result)).toEqual(expected);
  });

  it("recovery: the key is required after trimming, the new password as at set-up", () => {
    const result = recovery_schema.safeParse({ recoveryKey: "  ", password: "short", confirmPassword: "other" });
    expect(result.success ? [] : result.error.issues.map((i) => i.message).sort()).toEqual(
      ["forms.required", "gate.passwordMismatch", "gate.passwordTooShort"].sort(),
    );
  });
});

describe("set-up", () => {
  it("shows the field errors and sends nothing while the form is invalid", async () => {
    const shell = install_fake_shell();
    const { user } = show("setup");
    await user.type(input_of(t("gate.fields.password")), "a".repeat(11));
    await user.click(screen.getByRole("button", { name: t("gate.submit.setup") }));
    expect(await screen.findByText(t("forms.required"))).toBeTruthy();
    expect(screen.getByText(t("gate.passwordTooShort", { count: 12 }))).toBeTruthy();
    expect(shell.calls).toEqual([]);
  });

  it("in English sends the trimmed name, the password as typed and the language en, then hands the key over", async () => {
    await i18n.changeLanguage("en");
    const shell = install_fake_shell().on("app_initialize", { recoveryKey: KEY }).on("app_get_status", { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
    const { user, cb } = show("setup");
    await user.type(input_of("Lawyer name"), "  Mona Adel ");
    await user.type(input_of("Password"), " twelve chars ");
    await user.type(input_of("Confirm password"), " twelve chars ");
    await user.click(screen.getByRole("button", { name: "Get started" }));
    await waitFor(() => expect(cb.onSetupSucceeded).toHaveBeenCalledWith(KEY));
    expect(shell.calls_of("app_initialize")[0]?.args).toEqual({
      input: { fullName: "Mona Adel", password: " twelve chars ", language: "en" },
    });
    expect(is_recovery_key_unseen()).toBe(false);
  });

  it("leads from set-up to the restore from a backup", async () => {
    install_fake_shell();
    const { user, cb } = show("setup");
    await user.click(screen.getByRole("button", { name: t("gate.restoreFromBackup") }));
    expect(cb.onSwitchToRestore).toHaveBeenCalled();
  });

  it("keeps a key that arrives after a lock off the locked screen and says plainly that one was made", async () => {
    const shell = install_fake_shell().on("app_initialize", { recoveryKey: KEY }).on("app_get_status", { initialized: true, unlocked: false, vaultState: "LOCKED" }).hold("app_initialize");
    const { user, cb } = show("setup");
    await user.type(input_of(t("gate.fields.fullName")), "منى");
    await user.type(input_of(t("gate.fields.password")), "a".repeat(12));
    await user.type(input_of(t("gate.fields.confirmPassword")), "a".repeat(12));
    await user.click(screen.getByRole("button", { name: t("gate.submit.setup") }));
    await waitFor(() => expect(shell.calls_of("app_initialize")).toHaveLength(1));
    act(() => bump_session_generation()); // "vault-locked" while the answer is on its way
    await act(async () => shell.release("app_initialize"));
    await waitFor(() => expect(is_recovery_key_unseen()).toBe(true));
    expect(cb.onSetupSucceeded).not.toHaveBeenCalled();
    expect(screen.queryByText(t("errors.APP_LOCKED"))).toBeNull();
  });
});

describe("unlock", () => {
  it("right after a restore says which password opens the vault, until an unlock succeeds", async () => {
    install_fake_shell().on("app_unlock", null);
    markRestored("newPassword");
    const first = show("unlock");
    expect(screen.getByText(t("restoreFrom.newPasswordNotice"))).toBeTruthy();
    await first.user.type(input_of(t("gate.fields.password")), "the new password");
    await first.user.click(screen.getByRole("button", { name: t("gate.submit.unlock") }));
    await waitFor(() => expect(first.cb.onUnlocked).toHaveBeenCalled());
    expect(wasRestored()).toBe(false);
    first.unmount();
    show("unlock");
    expect(screen.queryByText(t("restoreFrom.newPasswordNotice"))).toBeNull();
  });

  it("an empty password shows the required text and sends nothing", async () => {
    const shell = install_fake_shell();
    const { user } = show("unlock");
    await user.click(screen.getByRole("button", { name: t("gate.submit.unlock") }));
    expect(await screen.findByText(t("forms.required"))).toBeTruthy();
    expect(shell.calls).toEqual([]);
  });

  it("a wrong password shows its text and keeps what was typed", async () => {
    install_fake_shell().on("app_unlock", () => {
      throw app_error("INVALID_PASSWORD");
    });
    const { user, cb } = show("unlock");
    const field = input_of(t("gate.fields.password"));
    await user.type(field, "wrong password");
    await user.click(screen.getByRole("button", { name: t("gate.submit.unlock") }));
    expect(await screen.findByText(t("errors.INVALID_PASSWORD"))).toBeTruthy();
    expect(field.value).toBe("wrong password");
    expect(cb.onUnlocked).not.toHaveBeenCalled();
    expect(screen.queryByText(t("app.supportTitle"))).toBeNull();
  });

  it("ties a refused password to its field and selects it, on every refusal, so the next try types over it", async () => {
    install_fake_shell().on("app_unlock", () => {
      throw app_error("INVALID_PASSWORD");
    });
    const { user } = show("unlock");
    const field = input_of(t("gate.fields.password"));
    expect(field.getAttribute("aria-invalid")).toBeNull();
    for (const typed of ["wrong password", "another wrong one"]) {
      await user.clear(field);
      await user.type(field, typed);
      // Submitted from the button, so the focus is away from the field.
      await user.click(screen.getByRole("button", { name: t("gate.submit.unlock") }));
      await waitFor(() => expect(document.activeElement).toBe(field));
      expect([field.selectionStart, field.selectionEnd]).toEqual([0, typed.length]);
      expect(field.getAttribute("aria-invalid")).toBe("true");
      const described = (field.getAttribute("aria-describedby") ?? "").split(" ").map((id) => document.getElementById(id)?.textContent);
      expect(described).toContain(t("errors.INVALID_PASSWORD"));
    }
    await user.keyboard("right password");
    expect(field.value).toBe("right password");
  });

  it("a failure that is not about the password leaves the field as it is", async () => {
    install_fake_shell().on("app_unlock", () => {
      throw app_error("OPERATION_BUSY");
    });
    const { user } = show("unlock");
    const field = input_of(t("gate.fields.password"));
    await user.type(field, "password");
    const button = screen.getByRole("button", { name: t("gate.submit.unlock") });
    await user.click(button);
    expect(await screen.findByText(t("errors.OPERATION_BUSY"))).toBeTruthy();
    expect(field.getAttribute("aria-invalid")).toBeNull();
    expect(field.getAttribute("aria-describedby")).toBeNull();
  });

  it("a damaged vault shows its text and the support section", async () => {
    install_fake_shell().on("app_unlock", () => {
      throw app_error("VAULT_CORRUPT");
    });
    const { user } = show("unlock");
    await user.type(input_of(t("gate.fields.password")), "password");
    await user.click(screen.getByRole("button", { name: t("gate.submit.unlock") }));
    expect(await screen.findByText(t("errors.VAULT_CORRUPT"))).toBeTruthy();
    expect(screen.getByText(t("app.supportTitle"))).toBeTruthy();
  });

  it("is busy while the unlock runs and tells the root when it succeeded", async () => {
    const shell = install_fake_shell().on("app_unlock", null).on("app_get_status", { initialized: true, unlocked: true, vaultState: "UNLOCKED" }).hold("app_unlock");
    const { user, cb } = show("unlock");
    await user.type(input_of(t("gate.fields.password")), "correct password");
    await user.click(screen.getByRole("button", { name: t("gate.submit.unlock") }));
    const busy = await screen.findByRole("button", { name: t("gate.submit.busy") });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    await act(async () => shell.release("app_unlock"));
    await waitFor(() => expect(cb.onUnlocked).toHaveBeenCalledOnce());
    expect(shell.calls_of("app_unlock")[0]?.args).toEqual({ password: "correct password" });
  });

  it("says plainly that a recovery key was made and not seen", () => {
    mark_recovery_key_unseen();
    show("unlock");
    expect(screen.getByRole("status").textContent).toBe(t("gate.recoveryKeyUnseen"));
  });

  it("the recovery link switches to recovery", async () => {
    const { user, cb } = show("unlock");
    await user.click(screen.getByRole("button", { name: t("gate.haveRecoveryKey") }));
    expect(cb.onSwitchToRecovery).toHaveBeenCalledOnce();
  });
});

describe("recovery", () => {
  it("sends the key trimmed but otherwise as typed", async () => {
    const shell = install_fake_shell().on("app_recover_access", null).on("app_get_status", { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
    const { user, cb } = show("recovery");
    await user.type(input_of(t("gate.fields.recoveryKey")), "  0123-4567 89ab ");
    await user.type(input_of(t("gate.fields.newPassword")), "new password!");
    await user.type(input_of(t("gate.fields.confirmPassword")), "new password!");
    await user.click(screen.getByRole("button", { name: t("gate.submit.recovery") }));
    await waitFor(() => expect(cb.onRecovered).toHaveBeenCalledOnce());
    expect(shell.calls_of("app_recover_access")[0]?.args).toEqual({ recoveryKey: "0123-4567 89ab", newPassword: "new password!" });
  });

  it("a wrong key shows its text", async () => {
    install_fake_shell().on("app_recover_access", () => {
      throw app_error("RECOVERY_KEY_INVALID");
    });
    const { user } = show("recovery");
    await user.type(input_of(t("gate.fields.recoveryKey")), "bad");
    await user.type(input_of(t("gate.fields.newPassword")), "new password!");
    await user.type(input_of(t("gate.fields.confirmPassword")), "new password!");
    await user.click(screen.getByRole("button", { name: t("gate.submit.recovery") }));
    expect(await screen.findByText(t("errors.RECOVERY_KEY_INVALID"))).toBeTruthy();
    // The key is what was wrong: it is tied to the error and selected.
    const key = input_of(t("gate.fields.recoveryKey"));
    await waitFor(() => expect(document.activeElement).toBe(key));
    expect([key.selectionStart, key.selectionEnd, key.getAttribute("aria-invalid")]).toEqual([0, 3, "true"]);
    expect(document.getElementById(key.getAttribute("aria-describedby")!.split(" ")[0]!)?.textContent).toBe(t("errors.RECOVERY_KEY_INVALID"));
    expect(input_of(t("gate.fields.newPassword")).getAttribute("aria-invalid")).toBeNull();
  });
});

describe("recovery key after set-up", () => {
  it("cannot be left until the box is ticked, then clears the unseen notice", async () => {
    mark_recovery_key_unseen();
    const { user, cb } = show("recovery-key", KEY);
    const button = screen.getByRole("button", { name: t("gate.recoveryKeySavedButton") }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await user.click(screen.getByLabelText(t("gate.recoveryKeyConfirm")));
    expect(button.disabled).toBe(false);
    await user.click(button);
    expect(cb.onRecoveryKeySaved).toHaveBeenCalledOnce();
    expect(is_recovery_key_unseen()).toBe(false);
  });

  it("a lock while the key is shown, before it was confirmed, leaves the notice for the unlock screen", () => {
    const { unmount } = show("recovery-key", KEY);
    expect(is_recovery_key_unseen()).toBe(false);
    unmount();
    expect(is_recovery_key_unseen()).toBe(true);
  });
});

describe("recovery key sheet", () => {
  it.each([
    ["a 64-digit key", KEY, "01234567 89abcdef 01234567 89abcdef 01234567 89abcdef 01234567 89abcdef"],
    ["a hexadecimal key with spaces and dashes", "0123-4567 89AB\ncd", "01234567 89ABcd"],
    ["a key that is not hexadecimal", "not-a-hex key", "not-a-hex key"],
  ])("shows %s in its display form", (_name, key, shown) => {
    expect(recovery_key_display_form(key)).toBe(shown);
  });

  it.each([
    ["eight groups as four and four", recovery_key_display_form(KEY), ["01234567 89abcdef 01234567 89abcdef", "01234567 89abcdef 01234567 89abcdef"]],
    ["six groups as three and three", "00000001 00000002 00000003 00000004 00000005 00000006", ["00000001 00000002 00000003", "00000004 00000005 00000006"]],
    ["nine groups as three lines of three", Array.from({ length: 9 }, (_, i) => `0000000${i + 1}`).join(" "), ["00000001 00000002 00000003", "00000004 00000005 00000006", "00000007 00000008 00000009"]],
    ["a short key on one line", "01234567 89ABcd", ["01234567 89ABcd"]],
    ["a key that is not hexadecimal as given", "not-a-hex key", ["not-a-hex key"]],
  ])("breaks %s", (_name, shown, lines) => {
    expect(recovery_key_lines(shown)).toEqual(lines);
  });

  it("shows the key in groups in a block named for it, one line of whole groups after another", () => {
    show("recovery-key", KEY);
    const block = screen.getByRole("group", { name: t("gate.fields.recoveryKey") });
    expect(block.textContent).toBe(recovery_key_display_form(KEY));
    expect(Array.from(block.querySelectorAll("code > span")).map((line) => line.textContent)).toEqual(recovery_key_lines(recovery_key_display_form(KEY)));
  });

  it("copies the display form", async () => {
    const { user } = show("recovery-key", KEY);
    const written = vi.spyOn(navigator.clipboard, "writeText");
    await user.click(screen.getByRole("button", { name: t("common.copy") }));
    expect(written).toHaveBeenCalledWith(recovery_key_display_form(KEY));
    expect(await screen.findByText(t("common.copied"))).toBeTruthy();
  });

  it("saves the key as given and reports it; a cancelled dialog shows nothing", async () => {
    let cancel = true;
    const shell = install_fake_shell().on("app_save_recovery_key", () => {
      if (cancel) throw app_error("OPERATION_CANCELLED");
      return null;
    });
    const { user } = show("recovery-key", KEY);
    const save = screen.getByRole("button", { name: t("gate.recoveryKeySave") });
    await user.click(save);
    await waitFor(() => expect(shell.calls_of("app_save_recovery_key")).toHaveLength(1));
    expect(screen.queryByText(t("errors.OPERATION_CANCELLED"))).toBeNull();
    expect(screen.queryByText(t("app.defaultError"))).toBeNull();
    expect(screen.queryByText(t("gate.recoveryKeySaved"))).toBeNull();
    cancel = false;
    await user.click(save);
    expect(await screen.findByText(t("gate.recoveryKeySaved"))).toBeTruthy();
    expect(shell.calls_of("app_save_recovery_key")[1]?.args).toEqual({ recoveryKey: KEY });
  });

  it("shows a print failure, disables print while it runs, and starting a save clears it", async () => {
    const shell = install_fake_shell()
      .on("app_print", () => {
        throw app_error("OPERATION_FAILED");
      })
      .on("app_save_recovery_key", null)
      .hold("app_print");
    const { user } = show("recovery-key", KEY);
    const print = screen.getByRole("button", { name: t("gate.recoveryKeyPrint") }) as HTMLButtonElement;
    await user.click(print);
    expect(print.disabled).toBe(true);
    await act(async () => shell.release("app_print"));
    expect(await screen.findByText(t("errors.OPERATION_FAILED"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("gate.recoveryKeySave") }));
    expect(await screen.findByText(t("gate.recoveryKeySaved"))).toBeTruthy();
    expect(screen.queryByText(t("errors.OPERATION_FAILED"))).toBeNull();
  });
});

describe("password input", () => {
  it("is hidden by default and toggles with an announced pressed state", async () => {
    const { user } = show("unlock");
    const field = input_of(t("gate.fields.password"));
    expect(field.type).toBe("password");
    const toggle = screen.getByRole("button", { name: t("gate.showPassword") });
    expect(toggle.getAttribute("aria-pressed")).toBe("false");
    await user.click(toggle);
    expect(field.type).toBe("text");
    expect(screen.getByRole("button", { name: t("gate.hidePassword") }).getAttribute("aria-pressed")).toBe("true");
  });
});
