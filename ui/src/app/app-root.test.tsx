import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { BrowserRouter } from "react-router";
import ar from "@/locales/ar.json";
import en from "@/locales/en.json";
import type { AppSettings, VaultStatus } from "@/lib/commands/types";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { GATE_RETRY_LIMIT, GATE_RETRY_MS } from "@/lib/commands/invoke";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell, type FakeShell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { load_all_screens } from "./routes";
import { Gate } from "./app-root";

const EMPTY: VaultStatus = { initialized: false, unlocked: false, vaultState: "EMPTY" };
const LOCKED: VaultStatus = { initialized: true, unlocked: false, vaultState: "LOCKED" };
const UNLOCKED: VaultStatus = { initialized: true, unlocked: true, vaultState: "UNLOCKED" };
const SETTINGS: AppSettings = {
  language: "ar",
  theme: "dark",
  dateFormat: "dd/MM/yyyy",
  weekStartsOn: 6,
  usageCountersEnabled: false,
  lockTimeoutMinutes: 15,
  keepRunningInTray: true,
};

function shell_with(status: VaultStatus | (() => unknown)): FakeShell {
  return install_fake_shell()
    .on("app_get_status", status)
    .on("settings_get", SETTINGS)
    .on("settings_update", (args: Record<string, unknown>) => ({ ...SETTINGS, ...(args.input as object) }))
    .on("app_lock", null)
    // An empty office: the screens behind the gate load nothing.
    .on("dashboard_get_summary", { todayHearings: [], todayTasks: [], overdueTasks: [], upcomingHearings: [] })
    .on("client_list", [])
    .on("case_list", [])
    .on("task_list", [])
    .on("hearing_list", []);
}

function start(path = "/") {
  window.history.replaceState(null, "", path);
  return render_with_client(
    <BrowserRouter>
      <Gate />
    </BrowserRouter>,
  );
}

// The sidebar and the top bar both offer the lock.
const lock_button_in = async (language: "ar" | "en") => (await screen.findAllByRole("button", { name: (language === "ar" ? ar : en).app.lockButton }))[0]!;
const lock_button = () => lock_button_in("ar");

const gate_screen = () => document.querySelector("[data-gate]")?.getAttribute("data-gate");

// The whole page at once: every screen's code loaded ahead, as the window has it at hand.
beforeAll(load_all_screens, 120_000);

describe("application root", () => {
  it.each([
    [EMPTY, "setup"],
    [LOCKED, "unlock"],
  ])("shows the gate screen the status asks for", async (status, expected) => {
    shell_with(status);
    start();
    expect(screen.getByRole("status", { name: ar.app.loading })).toBeTruthy();
    await waitFor(() => expect(gate_screen()).toBe(expected));
  });

  it("shows the application while unlocked, with the settings' theme", async () => {
    const shell = shell_with(UNLOCKED);
    start();
    expect(await screen.findAllByRole("link", { name: ar.nav.today })).not.toHaveLength(0);
    await waitFor(() => expect(document.documentElement.getAttribute("data-theme")).toBe("dark"));
    expect(shell.calls_of("settings_get")).toHaveLength(1);
  });

  it("shows the not-found page with its way back to today", async () => {
    shell_with(UNLOCKED);
    start("/no/such/page");
    expect(await screen.findByRole("heading", { level: 1, name: ar.app.notFound.title })).toBeTruthy();
    expect(screen.getByRole("link", { name: ar.app.notFound.returnToToday }).getAttribute("href")).toBe("/");
  });

  it("takes the shell's start address, /index.html, as the Today page", async () => {
    shell_with(UNLOCKED);
    start("/index.html");
    await waitFor(() => expect(window.location.pathname).toBe("/"));
    expect(await screen.findByRole("heading", { name: ar.dashboard.today })).toBeTruthy();
    expect(screen.queryByRole("heading", { name: ar.app.notFound.title })).toBeNull();
  });

  it("draws the workspace's first frame with the date and number formatters made while the gate showed", async () => {
    let status = LOCKED;
    // The settings stay unanswered: the workspace keeps the format it opened with.
    shell_with(() => status)
      .on("settings_get", () => new Promise(() => undefined))
      .on("app_unlock", () => {
        status = UNLOCKED;
        return null;
      });
    // Every formatter the page makes, counted.
    const made = { dates: 0, numbers: 0 };
    const { DateTimeFormat, NumberFormat } = Intl;
    class CountedDates extends DateTimeFormat {
      constructor(...args: ConstructorParameters<typeof DateTimeFormat>) {
        super(...args);
        made.dates += 1;
      }
    }
    class CountedNumbers extends NumberFormat {
      constructor(...args: ConstructorParameters<typeof NumberFormat>) {
        super(...args);
        made.numbers += 1;
      }
    }
    Intl.DateTimeFormat = CountedDates as typeof DateTimeFormat;
    Intl.NumberFormat = CountedNumbers as typeof NumberFormat;
    try {
      start();
      await waitFor(() => expect(gate_screen()).toBe("unlock"));
      // Made once the gate is on screen.
      await waitFor(() => expect(made.dates).toBeGreaterThan(0));
      expect(made.numbers).toBeGreaterThan(0);
      made.dates = made.numbers = 0;
      await userEvent.type(screen.getByLabelText((text) => text.startsWith(ar.gate.fields.password), { selector: "input" }), "a password");
      await userEvent.click(screen.getByRole("button", { name: ar.gate.submit.unlock }));
      expect(await screen.findByRole("heading", { name: ar.dashboard.today })).toBeTruthy();
      expect(document.querySelector("main time")?.textContent).not.toBe("");
      expect(made).toEqual({ dates: 0, numbers: 0 });
    } finally {
      Intl.DateTimeFormat = DateTimeFormat;
      Intl.NumberFormat = NumberFormat;
    }
  });

  it("shows a failed status with the start-up text and retries on request", async () => {
    let answer: () => unknown = () => {
      throw { unexpected: true };
    };
    shell_with(() => answer());
    start();
    expect(await screen.findByText(ar.app.startupError)).toBeTruthy();
    answer = () => LOCKED;
    await userEvent.click(screen.getByRole("button", { name: ar.app.retry }));
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
  });

  it("blocks an interrupted vault; an incomplete one offers the restore from a backup", async () => {
    shell_with({ ...LOCKED, vaultState: "INTERRUPTED" });
    const first = start();
    expect(await screen.findByText(ar.errors.VAULT_INTERRUPTED)).toBeTruthy();
    expect(screen.queryByRole("button", { name: ar.gate.restoreFromBackup })).toBeNull();
    first.unmount();

    shell_with({ ...LOCKED, vaultState: "INCOMPLETE" });
    start();
    expect(await screen.findByText(ar.errors.VAULT_INCOMPLETE)).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: ar.gate.restoreFromBackup }));
    expect(await screen.findByRole("button", { name: ar.restoreFrom.chooseFile })).toBeTruthy();
  });

  it("goes to the unlock screen on the lock button and on a vault-locked event", async () => {
    let status = UNLOCKED;
    const shell = shell_with(() => status);
    shell.on("app_lock", () => {
      status = LOCKED;
      return null;
    });
    const { client } = start();
    await userEvent.click(await lock_button());
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
    expect(shell.calls_of("app_lock")).toHaveLength(1);
    expect(client.getQueryData(QUERY_KEYS.settings)).toBeUndefined();

    status = UNLOCKED;
    await act(() => client.invalidateQueries({ queryKey: QUERY_KEYS.appStatus }));
    await lock_button();
    status = LOCKED;
    act(() => shell.emit("vault-locked"));
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
  });

  it("keeps the shell and shows the default error when locking fails", async () => {
    const shell = shell_with(UNLOCKED);
    shell.on("app_lock", () => {
      throw app_error("OPERATION_BUSY");
    });
    start();
    await userEvent.click(await lock_button());
    expect(await screen.findByText(ar.app.defaultError)).toBeTruthy();
    expect(await lock_button()).toBeTruthy();
  });

  it("keeps a language chosen on the unlock screen and stores it after unlocking", async () => {
    let status = LOCKED;
    const shell = shell_with(() => status);
    const { client } = start();
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
    await userEvent.click(screen.getByRole("button", { name: "English" }));
    expect(document.documentElement.lang).toBe("en");

    status = UNLOCKED;
    await act(() => client.invalidateQueries({ queryKey: QUERY_KEYS.appStatus }));
    await waitFor(() => expect(shell.calls_of("settings_update")).toHaveLength(1));
    expect(shell.calls_of("settings_update")[0]?.args.input).toMatchObject({ language: "en", theme: "dark", lockTimeoutMinutes: 15 });
    expect(document.documentElement.lang).toBe("en");
    expect(await screen.findAllByRole("link", { name: en.nav.today })).not.toHaveLength(0);
  });

  it("follows the stored language after unlocking", async () => {
    const shell = shell_with(UNLOCKED);
    shell.on("settings_get", { ...SETTINGS, language: "en" });
    start();
    await waitFor(() => expect(document.documentElement.dir).toBe("ltr"));
    expect(shell.calls_of("settings_update")).toHaveLength(0);
  });

  it("opens the search palette with Ctrl+K, also from a form field", async () => {
    shell_with(UNLOCKED);
    start();
    await lock_button();
    const field = document.createElement("input");
    document.body.appendChild(field);
    field.focus();
    fireEvent.keyDown(field, { key: "K", ctrlKey: true });
    expect(await screen.findByRole("dialog", { name: ar.search.paletteTitle })).toBeTruthy();
    field.remove();
  });

  it("gives the focus back to where it was when the palette is closed with Escape", async () => {
    shell_with(UNLOCKED);
    start();
    const user = userEvent.setup();
    const lock = (await lock_button()) as HTMLElement;
    lock.focus();
    await user.keyboard("{Control>}k{/Control}");
    const palette = await screen.findByRole("dialog", { name: ar.search.paletteTitle });
    await waitFor(() => expect(palette.contains(document.activeElement)).toBe(true));
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(lock));
  });

  it("puts the focus on each new screen: its first field, else its heading", async () => {
    let status = EMPTY;
    const shell = shell_with(() => status)
      .on("app_initialize", () => {
        status = UNLOCKED;
        return { recoveryKey: "0123456789abcdef".repeat(4) };
      })
      .on("app_lock", () => {
        status = LOCKED;
        return null;
      })
      .on("app_unlock", () => {
        status = UNLOCKED;
        return null;
      })
      .on("profile_get", { fullName: "منى", barNumber: null, phone: null, officeAddress: null, defaultCurrency: "EGP" })
      .on("settings_tray_available", true);
    start();
    const user = userEvent.setup();
    const focused = () => document.activeElement;
    const name = await screen.findByLabelText((text) => text.startsWith(ar.gate.fields.fullName));
    await waitFor(() => expect(focused()).toBe(name));

    await user.type(name, "منى عادل");
    for (const label of [ar.gate.fields.password, ar.gate.fields.confirmPassword]) {
      await user.type(screen.getByLabelText((text) => text.startsWith(label), { selector: "input" }), "a long password");
    }
    await user.click(screen.getByRole("button", { name: ar.gate.submit.setup }));
    const key_title = await screen.findByRole("heading", { level: 1, name: ar.gate.title.recoveryKey });
    await waitFor(() => expect(focused()).toBe(key_title));

    await user.click(screen.getByLabelText(ar.gate.recoveryKeyConfirm));
    await user.click(screen.getByRole("button", { name: ar.gate.recoveryKeySavedButton }));
    const today = await screen.findByRole("heading", { level: 1, name: ar.dashboard.today });
    await waitFor(() => expect(focused()).toBe(today));

    // The sidebar link that opened the page keeps nothing of the focus.
    await user.click(screen.getAllByRole("link", { name: ar.nav.settings })[0]!);
    const settings = await screen.findByRole("heading", { level: 1, name: ar.settings.title });
    await waitFor(() => expect(focused()).toBe(settings));
    expect(screen.getAllByRole("heading", { level: 1 })).toHaveLength(1);

    // The skip link goes to the page's heading too.
    await user.click(screen.getAllByRole("link", { name: ar.nav.today })[0]!);
    await user.click(screen.getByRole("link", { name: ar.app.skipToContent }));
    await waitFor(() => expect(focused()).toBe(screen.getByRole("heading", { level: 1, name: ar.dashboard.today })));

    await user.click((await screen.findAllByRole("button", { name: ar.app.lockButton }))[0]!);
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
    const password = screen.getByLabelText((text) => text.startsWith(ar.gate.fields.password), { selector: "input" });
    await waitFor(() => expect(focused()).toBe(password));
    await user.type(password, "a long password{Enter}");
    await waitFor(() => expect(focused()).toBe(screen.getByRole("heading", { level: 1, name: ar.dashboard.today })));
    expect(shell.calls_of("app_unlock")).toHaveLength(1);
  });

  it("names the top bar's search button by its visible text, shortcut included", async () => {
    shell_with(UNLOCKED);
    start();
    const button = await screen.findByRole("button", { name: `${ar.search.placeholder} Ctrl K` });
    expect(button.getAttribute("aria-keyshortcuts")).toBe("Control+K");
    await userEvent.click(button);
    expect(await screen.findByRole("dialog", { name: ar.search.paletteTitle })).toBeTruthy();
  });

  it("lists the create menu entries in order", async () => {
    shell_with(UNLOCKED);
    start();
    await userEvent.click(await screen.findByRole("button", { name: ar.app.add }));
    const menu = await screen.findByRole("menu");
    expect(within(menu).getAllByRole("menuitem").map((item) => item.textContent)).toEqual([
      ar.dashboard.addClient,
      ar.dashboard.addCase,
      ar.app.addHearing,
      ar.app.addTask,
    ]);
    await userEvent.click(within(menu).getByText(ar.app.addTask));
    // The tasks screen takes "create=task" and opens its new-task dialog once,
    // then removes the parameter from the address.
    expect(await screen.findByRole("dialog", { name: ar.tasks.add })).toBeTruthy();
    await waitFor(() => expect(window.location.pathname + window.location.search).toBe("/tasks"));
  });
});

describe("a language choice while another command holds the operation gate", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  /**
   * The unlocked office whose settings saves are refused as busy `busy` times
   * (for ever when null); a save is answered after a round trip, as in the window.
   */
  function gate_held(busy: number | null) {
    let refused = 0;
    let status = UNLOCKED;
    const shell = shell_with(() => status).on("app_lock", () => {
      status = LOCKED;
      return null;
    });
    shell.on("settings_update", (args: Record<string, unknown>) => {
      if (busy !== null && refused >= busy) {
        return new Promise((resolve) => setTimeout(() => resolve({ ...SETTINGS, ...(args.input as object) }), 20));
      }
      refused += 1;
      throw app_error("OPERATION_BUSY");
    });
    const languages: string[] = [];
    const record = (language: string) => languages.push(language);
    i18n.on("languageChanged", record);
    const { client } = start();
    // The switcher saves the settings once they are loaded.
    const loaded = waitFor(() => expect(client.getQueryData(QUERY_KEYS.settings)).toBeDefined());
    const saved = () => shell.calls_of("settings_update").map((call) => (call.args.input as AppSettings).language);
    const choose = async (name: string) => {
      await loaded;
      await userEvent.click((await screen.findAllByRole("button", { name }))[0]!);
    };
    const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
    return { client, languages, saved, choose, wait, stop: () => i18n.off("languageChanged", record) };
  }

  it("waits for the gate and stores the choice, the page staying in the chosen language", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const office = gate_held(3);
    await office.choose("English");
    await office.wait(GATE_RETRY_MS * 3);
    await waitFor(() => expect(office.saved()).toEqual(["en", "en", "en", "en"]));
    await waitFor(() => expect(office.client.getQueryData<AppSettings>(QUERY_KEYS.settings)?.language).toBe("en"));
    expect(office.languages).toEqual(["en"]);
    expect(screen.queryByRole("alert")).toBeNull();
    office.stop();
  });

  it("says so when the gate stays busy, back in the stored language; the next choice clears it", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const office = gate_held(GATE_RETRY_LIMIT);
    await office.choose("English");
    await office.wait(GATE_RETRY_MS * GATE_RETRY_LIMIT);
    expect((await screen.findByRole("alert")).textContent).toBe(ar.errors.OPERATION_BUSY);
    expect(office.saved()).toHaveLength(GATE_RETRY_LIMIT);
    expect(office.languages).toEqual(["en", "ar"]);
    expect(document.documentElement.lang).toBe("ar");

    await office.choose("English");
    await waitFor(() => expect(office.saved()).toHaveLength(GATE_RETRY_LIMIT + 1));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect(document.documentElement.lang).toBe("en");
    office.stop();
  });

  it("stops waiting at a lock and puts nothing of the ended session back into the emptied cache", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const office = gate_held(null);
    await office.choose("English");
    await office.wait(GATE_RETRY_MS * 2);
    await userEvent.click(await lock_button_in("en"));
    await waitFor(() => expect(gate_screen()).toBe("unlock"));
    const sent = office.saved().length;
    await office.wait(GATE_RETRY_MS * 5);
    expect(office.saved()).toHaveLength(sent);
    expect(office.client.getQueryData(QUERY_KEYS.settings)).toBeUndefined();
    expect(screen.queryByRole("alert")).toBeNull();
    office.stop();
  });

  it("stores the last of two choices made while the first waits, without going back to the first", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const office = gate_held(3);
    await office.choose("English");
    await office.choose("العربية");
    await office.wait(GATE_RETRY_MS * 3);
    await waitFor(() => expect(office.saved()).toEqual(["en", "en", "en", "en", "ar"]));
    await waitFor(() => expect(office.client.isMutating()).toBe(0));
    expect(office.client.getQueryData<AppSettings>(QUERY_KEYS.settings)?.language).toBe("ar");
    expect(office.languages).toEqual(["en", "ar"]);
    office.stop();
  });
});
