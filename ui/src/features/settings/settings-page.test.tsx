import { afterEach, describe, expect, it, vi } from "vitest";
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, useLocation } from "react-router";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { bump_session_generation, GATE_RETRY_MS } from "@/lib/commands/invoke";
import { clear_unseen_recovery_key, is_recovery_key_unseen } from "@/lib/commands/recovery-key";
import type { AppSettings, LawyerProfileDto } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell, type FakeShell } from "@/testing/fake-shell";
import { render_with_client, test_query_client } from "@/testing/render";
import { TRAY_POLL_MS } from "./api/settings";
import { lock_timeout_options } from "./security-tab";
import { SettingsPage, tab_of } from "./settings-page";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const KEY = "fedcba9876543210".repeat(4);

const SETTINGS: AppSettings = {
  language: "ar",
  theme: "system",
  dateFormat: "dd/MM/yyyy",
  weekStartsOn: 6,
  usageCountersEnabled: false,
  lockTimeoutMinutes: 15,
  keepRunningInTray: false,
};

const PROFILE: LawyerProfileDto = { fullName: "منى عادل", barNumber: "123", phone: null, officeAddress: null, defaultCurrency: "EGP" };

function Location() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

function shell_with(settings: AppSettings = SETTINGS): FakeShell {
  return install_fake_shell()
    .on("settings_get", settings)
    .on("profile_get", PROFILE)
    .on("settings_tray_available", true)
    .on("settings_update", (args: Record<string, unknown>) => ({ ...settings, ...(args.input as object) }));
}

function open_settings(path = "/settings") {
  const client = test_query_client();
  client.setQueryData(QUERY_KEYS.appStatus, { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
  const user = userEvent.setup();
  const view = render_with_client(
    <MemoryRouter initialEntries={[path]}>
      <SettingsPage />
      <Location />
    </MemoryRouter>,
    client,
  );
  return { ...view, user, client };
}

const location = () => screen.getByTestId("location").textContent;

function input_of(label: string): HTMLInputElement {
  return screen.getByLabelText((text) => text.replace("*", "").trim() === label, { selector: "input" }) as HTMLInputElement;
}

afterEach(() => {
  clear_unseen_recovery_key();
  vi.useRealTimers();
});

describe("tabs", () => {
  it.each([[null, "profile"], ["about", "about"], ["nonsense", "profile"], ["", "profile"]])("the parameter %s opens %s", (value, tab) => {
    expect(tab_of(value)).toBe(tab);
  });

  it("an unknown tab opens the profile; choosing a tab writes it, choosing profile removes it", async () => {
    shell_with();
    const { user } = open_settings("/settings?tab=nonsense");
    const tabs = await screen.findByRole("tablist", { name: t("settings.sectionsLabel") });
    expect(within(tabs).getByRole("tab", { selected: true }).textContent).toBe(t("settings.tabs.profile"));
    await user.click(within(tabs).getByRole("tab", { name: t("settings.tabs.security") }));
    expect(location()).toBe("/settings?tab=security");
    await user.click(within(tabs).getByRole("tab", { name: t("settings.tabs.profile") }));
    expect(location()).toBe("/settings");
  });

  // The tabs as a user meets them: the one that has the focus is the one open.
  const focused_tab = () => [document.activeElement?.textContent, screen.getByRole("tab", { selected: true }).textContent, location()];
  const tab_at = (tab: string) => [t(`settings.tabs.${tab}`), t(`settings.tabs.${tab}`), tab === "profile" ? "/settings" : `/settings?tab=${tab}`];

  /** Presses each key from the open tab and checks the tab it leads to. */
  async function walk(user: ReturnType<typeof userEvent.setup>, steps: Array<[key: string, tab: string]>) {
    screen.getByRole("tab", { selected: true }).focus();
    for (const [key, tab] of steps) {
      await user.keyboard(`{${key}}`);
      expect([key, ...focused_tab()]).toEqual([key, ...tab_at(tab)]);
    }
  }

  it.each([
    ["ar", "ArrowLeft", "ArrowRight"],
    ["en", "ArrowRight", "ArrowLeft"],
  ])("%s: a tab opens as it takes the focus; Down and the arrow of the text direction go on, Up and the other go back", async (language, forward, backward) => {
    await i18n.changeLanguage(language);
    shell_with();
    const { user } = open_settings();
    await screen.findByRole("tablist");
    // The ends loop round; End and Home go to the last and the first.
    await walk(user, [["ArrowDown", "general"], [forward, "security"], [backward, "general"], ["ArrowUp", "profile"], ["ArrowUp", "about"], ["Home", "profile"], ["End", "about"]]);
    await walk(user, [["Home", "profile"], ["ArrowDown", "general"]]);
    expect(screen.getByRole("tabpanel").textContent).toContain(t("settings.display.title"));
  });

  it("in the narrow window's two columns, the vertical arrows move a row and the horizontal ones along it", async () => {
    shell_with();
    const { user } = open_settings();
    const list = await screen.findByRole("tablist");
    // Lay the six tabs out as the narrow window does: two to a row, right to left.
    within(list).getAllByRole("tab").forEach((tab, i) => {
      const top = Math.floor(i / 2) * 40;
      const left = i % 2 === 0 ? 200 : 0;
      vi.spyOn(tab, "getBoundingClientRect").mockReturnValue(DOMRect.fromRect({ x: left, y: top, width: 180, height: 36 }));
    });
    await walk(user, [["ArrowDown", "security"], ["ArrowLeft", "backups"], ["ArrowDown", "about"], ["ArrowDown", "general"], ["ArrowUp", "about"], ["ArrowRight", "privacy"]]);
  });

  it("shows the load failure with a retry", async () => {
    const shell = install_fake_shell().on("settings_get", () => {
      throw app_error("OPERATION_FAILED");
    });
    const { user } = open_settings();
    expect(await screen.findByText(t("settings.loadError"))).toBeTruthy();
    shell.on("settings_get", SETTINGS).on("profile_get", PROFILE).on("settings_tray_available", true);
    await user.click(screen.getByRole("button", { name: t("settings.retry") }));
    expect(await screen.findByRole("tablist")).toBeTruthy();
  });
});

describe("settings form", () => {
  it("offers the stored lock time after the fixed choices", () => {
    expect(lock_timeout_options(45)).toEqual([1, 5, 10, 15, 30, 60, 45]);
    expect(lock_timeout_options(30)).toEqual([1, 5, 10, 15, 30, 60]);
  });

  it("shows a stored 45 minutes among the lock choices", async () => {
    shell_with({ ...SETTINGS, lockTimeoutMinutes: 45 });
    open_settings("/settings?tab=security");
    const select = (await screen.findByLabelText(t("settings.lockTimeout"))) as HTMLSelectElement;
    expect([...select.options].map((o) => o.value)).toEqual(["1", "5", "10", "15", "30", "60", "45"]);
    expect(select.value).toBe("45");
    expect(select.options[6]?.textContent).toBe(`45 ${t("settings.minutes")}`);
  });

  it.each<[string, [value: string, text: string][]]>([
    ["settings.language", [["ar", "gate.fields.languageAr"], ["en", "gate.fields.languageEn"]]],
    ["settings.theme", [["system", "settings.themes.system"], ["light", "settings.themes.light"], ["dark", "settings.themes.dark"]]],
    ["settings.display.dateFormat", [["dd/MM/yyyy", "settings.display.dayFirst"], ["yyyy-MM-dd", "settings.display.yearFirst"]]],
    ["settings.display.weekStart", [["6", "settings.display.saturday"], ["0", "settings.display.sunday"], ["1", "settings.display.monday"]]],
  ])("the general tab's %s offers its choices in order, each under its text", async (label, choices) => {
    shell_with();
    open_settings("/settings?tab=general");
    const select = (await screen.findByLabelText(t(label))) as HTMLSelectElement;
    expect([...select.options].map((option) => [option.value, option.textContent])).toEqual(choices.map(([value, key]) => [value, t(key)]));
  });

  it("saves the chosen date format and week start, the day as a number", async () => {
    const shell = shell_with();
    const { user } = open_settings("/settings?tab=general");
    await user.selectOptions(await screen.findByLabelText(t("settings.display.dateFormat")), "yyyy-MM-dd");
    await user.selectOptions(screen.getByLabelText(t("settings.display.weekStart")), "0");
    await user.click(screen.getByRole("button", { name: t("settings.save") }));
    await waitFor(() => expect(shell.calls_of("settings_update")).toHaveLength(1));
    expect(shell.calls_of("settings_update")[0]?.args).toMatchObject({ input: { dateFormat: "yyyy-MM-dd", weekStartsOn: 0 } });
  });

  it("saving the lock time stores a theme changed on the general tab but not saved there", async () => {
    const shell = shell_with();
    const { user } = open_settings("/settings?tab=general");
    await user.selectOptions(await screen.findByLabelText(t("settings.theme")), "dark");
    await user.click(screen.getByRole("tab", { name: t("settings.tabs.security") }));
    await user.selectOptions(await screen.findByLabelText(t("settings.lockTimeout")), "5");
    await user.click(screen.getByRole("button", { name: t("settings.security.lockSave") }));
    await waitFor(() => expect(shell.calls_of("settings_update")).toHaveLength(1));
    expect(shell.calls_of("settings_update")[0]?.args).toEqual({
      input: { language: "ar", theme: "dark", dateFormat: "dd/MM/yyyy", weekStartsOn: 6, lockTimeoutMinutes: 5, keepRunningInTray: false },
    });
    expect(screen.queryByText(t("settings.saved"))).toBeNull();
  });

  it("a failed save puts the previous theme back in the cache and the form", async () => {
    const shell = shell_with().on("settings_update", () => {
      throw app_error("OPERATION_FAILED");
    }).hold("settings_update");
    const { user, client } = open_settings("/settings?tab=general");
    const theme = (await screen.findByLabelText(t("settings.theme"))) as HTMLSelectElement;
    await user.selectOptions(theme, "light");
    await user.click(screen.getByRole("button", { name: t("settings.save") }));
    await waitFor(() => expect(client.getQueryData<AppSettings>(QUERY_KEYS.settings)?.theme).toBe("light"));
    await act(async () => shell.release("settings_update"));
    expect(await screen.findByText(t("settings.saveError"))).toBeTruthy();
    expect(client.getQueryData<AppSettings>(QUERY_KEYS.settings)?.theme).toBe("system");
    await waitFor(() => expect(theme.value).toBe("system"));
  });

  it("a save that meets a busy operation gate is sent again and saved", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let refused = 0;
    const shell = shell_with().on("settings_update", (args: Record<string, unknown>) => {
      if (refused++ < 2) throw app_error("OPERATION_BUSY");
      return { ...SETTINGS, ...(args.input as object) };
    });
    const { user, client } = open_settings("/settings?tab=general");
    await user.selectOptions(await screen.findByLabelText(t("settings.theme")), "dark");
    await user.click(screen.getByRole("button", { name: t("settings.save") }));
    await act(() => vi.advanceTimersByTimeAsync(GATE_RETRY_MS * 2));
    expect(await screen.findByText(t("settings.saved"))).toBeTruthy();
    expect(shell.calls_of("settings_update")).toHaveLength(3);
    expect(client.getQueryData<AppSettings>(QUERY_KEYS.settings)?.theme).toBe("dark");
    expect(screen.queryByText(t("settings.saveError"))).toBeNull();
  });

  it("a save switches the interface to the saved language and says so; a tab change hides the message", async () => {
    shell_with();
    const { user } = open_settings("/settings?tab=general");
    await user.selectOptions(await screen.findByLabelText(t("settings.language")), "en");
    await user.click(screen.getByRole("button", { name: t("settings.save") }));
    expect(await screen.findByText("Settings saved.")).toBeTruthy();
    expect(i18n.language).toBe("en");
    await user.click(screen.getByRole("tab", { name: "Security" }));
    await user.click(screen.getByRole("tab", { name: "Display and calendar" }));
    expect(screen.queryByText("Settings saved.")).toBeNull();
  });

  it("keeps the tray switch off and says why while the back end reports no tray, and asks again every five seconds", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const shell = shell_with().on("settings_tray_available", false);
    open_settings("/settings?tab=general");
    const toggle = await screen.findByRole("switch", { name: t("settings.tray.label") });
    expect(await screen.findByText(t("settings.tray.unavailable"))).toBeTruthy();
    expect(toggle.getAttribute("aria-disabled") === "true" || toggle.hasAttribute("data-disabled")).toBe(true);
    const before = shell.calls_of("settings_tray_available").length;
    shell.on("settings_tray_available", true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(TRAY_POLL_MS);
    });
    await waitFor(() => expect(shell.calls_of("settings_tray_available").length).toBeGreaterThan(before));
    expect(await screen.findByText(t("settings.tray.hint"))).toBeTruthy();
  });
});

describe("profile", () => {
  it("saves an empty bar number as null with the one currency and a trimmed name", async () => {
    const shell = shell_with().on("profile_update", (args: Record<string, unknown>) => args.profile);
    const { user } = open_settings();
    await screen.findByRole("tablist");
    await waitFor(() => expect(input_of(t("settings.profile.barNumber")).value).toBe("123"));
    const bar = input_of(t("settings.profile.barNumber"));
    await user.clear(bar);
    await user.type(input_of(t("settings.profile.fullName")), " ");
    await user.type(input_of(t("settings.profile.phone")), "0100 123 4567");
    await user.click(screen.getByRole("button", { name: t("settings.profile.save") }));
    expect(await screen.findByText(t("settings.profile.saved"))).toBeTruthy();
    expect(shell.calls_of("profile_update")[0]?.args).toEqual({
      profile: { fullName: "منى عادل", barNumber: null, phone: "0100 123 4567", officeAddress: null, defaultCurrency: "EGP" },
    });
  });

  it("refuses an empty name and shows the fixed text for any failure", async () => {
    const shell = shell_with().on("profile_update", () => {
      throw app_error("VALIDATION_FAILED");
    });
    const { user } = open_settings();
    await screen.findByRole("tablist");
    await waitFor(() => expect(input_of(t("settings.profile.fullName")).value).toBe(PROFILE.fullName));
    const name = input_of(t("settings.profile.fullName"));
    await user.clear(name);
    await user.click(screen.getByRole("button", { name: t("settings.profile.save") }));
    expect(await screen.findByText(t("forms.required"))).toBeTruthy();
    expect(shell.calls_of("profile_update")).toEqual([]);
    await user.type(name, "اسم");
    await user.click(screen.getByRole("button", { name: t("settings.profile.save") }));
    expect(await screen.findByText(t("settings.profile.saveError"))).toBeTruthy();
  });
});

describe("password change", () => {
  async function fill(user: ReturnType<typeof userEvent.setup>, current: string, next: string, confirm = next) {
    await user.type(input_of(t("settings.security.currentPassword")), current);
    await user.type(input_of(t("gate.fields.newPassword")), next);
    await user.type(input_of(t("gate.fields.confirmPassword")), confirm);
    await user.click(screen.getByRole("button", { name: t("settings.security.passwordTitle") }));
  }

  it("a wrong current password shows the fixed text and keeps the fields", async () => {
    shell_with().on("app_change_password", () => {
      throw app_error("INVALID_PASSWORD");
    });
    const { user } = open_settings("/settings?tab=security");
    await screen.findByLabelText(t("settings.lockTimeout"));
    await fill(user, "wrong current", "a new password");
    expect(await screen.findByText(t("settings.security.passwordError"))).toBeTruthy();
    expect(input_of(t("settings.security.currentPassword")).value).toBe("wrong current");
    expect(input_of(t("gate.fields.newPassword")).value).toBe("a new password");
  });

  it("checks length and confirmation before sending, then empties the fields on success", async () => {
    const shell = shell_with().on("app_change_password", null);
    const { user } = open_settings("/settings?tab=security");
    await screen.findByLabelText(t("settings.lockTimeout"));
    await fill(user, "current", "short", "other");
    expect(await screen.findByText(t("gate.passwordTooShort", { count: 12 }))).toBeTruthy();
    expect(screen.getByText(t("gate.passwordMismatch"))).toBeTruthy();
    expect(shell.calls_of("app_change_password")).toEqual([]);
    await user.clear(input_of(t("gate.fields.newPassword")));
    await user.clear(input_of(t("gate.fields.confirmPassword")));
    await user.type(input_of(t("gate.fields.newPassword")), "a new password");
    await user.type(input_of(t("gate.fields.confirmPassword")), "a new password");
    await user.click(screen.getByRole("button", { name: t("settings.security.passwordTitle") }));
    expect(await screen.findByText(t("settings.security.passwordChanged"))).toBeTruthy();
    expect(shell.calls_of("app_change_password")[0]?.args).toEqual({ currentPassword: "current", newPassword: "a new password" });
    expect(input_of(t("settings.security.currentPassword")).value).toBe("");
  });
});

describe("recovery key replacement", () => {
  const field = () => input_of(t("settings.security.recoveryPassword"));
  const replace_button = () => screen.getByRole("button", { name: t("settings.security.recoveryReplace") }) as HTMLButtonElement;

  it("sends nothing with an empty field; a wrong password shows its own text", async () => {
    const shell = shell_with().on("app_replace_recovery_key", () => {
      throw app_error("INVALID_PASSWORD");
    });
    const { user } = open_settings("/settings?tab=security");
    await screen.findByLabelText(t("settings.lockTimeout"));
    expect(replace_button().disabled).toBe(true);
    await user.type(field(), "wrong");
    await user.click(replace_button());
    expect(await screen.findByText(t("errors.INVALID_PASSWORD"))).toBeTruthy();
    expect(shell.calls_of("app_replace_recovery_key")).toEqual([{ cmd: "app_replace_recovery_key", args: { currentPassword: "wrong" } }]);
  });

  it("shows the new key with its warning until it is confirmed", async () => {
    shell_with().on("app_replace_recovery_key", { recoveryKey: KEY });
    const { user } = open_settings("/settings?tab=security");
    await screen.findByLabelText(t("settings.lockTimeout"));
    await user.type(field(), "current password");
    await user.click(replace_button());
    const sheet = await screen.findByRole("group", { name: t("gate.fields.recoveryKey") });
    expect(sheet.textContent?.replace(/ /g, "")).toBe(KEY);
    expect(screen.getByText(t("settings.security.recoveryNewWarning"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("settings.security.recoveryDone") }));
    expect(screen.queryByRole("group", { name: t("gate.fields.recoveryKey") })).toBeNull();
    expect(field().value).toBe("");
    expect(is_recovery_key_unseen()).toBe(false);
  });

  it("shows a key that arrives after a session change instead of reporting a failure; leaving it unconfirmed leaves the notice", async () => {
    const shell = shell_with().on("app_replace_recovery_key", { recoveryKey: KEY }).hold("app_replace_recovery_key");
    const { user, unmount } = open_settings("/settings?tab=security");
    await screen.findByLabelText(t("settings.lockTimeout"));
    await user.type(field(), "current password");
    await user.click(replace_button());
    act(() => bump_session_generation());
    await act(async () => shell.release("app_replace_recovery_key"));
    expect(await screen.findByRole("group", { name: t("gate.fields.recoveryKey") })).toBeTruthy();
    expect(screen.queryByText(t("settings.security.recoveryError"))).toBeNull();
    expect(screen.queryByText(t("errors.APP_LOCKED"))).toBeNull();
    unmount(); // the lock removes the page
    expect(is_recovery_key_unseen()).toBe(true);
  });

  it("raises the notice when the page is gone before the key arrives, and the section then says so", async () => {
    const shell = shell_with().on("app_replace_recovery_key", { recoveryKey: KEY }).hold("app_replace_recovery_key");
    const { user, unmount } = open_settings("/settings?tab=security");
    await screen.findByLabelText(t("settings.lockTimeout"));
    await user.type(field(), "current password");
    await user.click(replace_button());
    await waitFor(() => expect(shell.calls_of("app_replace_recovery_key")).toHaveLength(1));
    unmount();
    await act(async () => shell.release("app_replace_recovery_key"));
    await waitFor(() => expect(is_recovery_key_unseen()).toBe(true));
    open_settings("/settings?tab=security");
    expect(await screen.findByText(t("settings.security.recoveryUnseen"))).toBeTruthy();
  });
});
