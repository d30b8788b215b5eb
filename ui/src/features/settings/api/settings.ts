// The settings page's requests: the rules of its forms, and its queries and
// mutations with what each of them changes in the cache. The settings and the
// profile are read only while the vault is open; a settings save shows the new
// values at once, waits for a busy operation gate, and puts the old ones back
// when it finally fails.

import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { z } from "zod";
import { CommandClient } from "@/lib/commands/client";
import { app_status_query, invalidate_after_write, QUERY_KEYS } from "@/lib/commands/cache";
import { parse_command_error } from "@/lib/commands/errors";
import { send_when_gate_free } from "@/lib/commands/invoke";
import { receive_new_password } from "@/lib/commands/new-password";
import { receive_recovery_key } from "@/lib/commands/recovery-key";
import type { AppSettings, DeveloperContactKind, LawyerProfileDto, SettingsUpdateInput, Theme } from "@/lib/commands/types";
import { MIN_PASSWORD_LENGTH } from "@/lib/forms/password";

// The forms' rules. Each message is the locale key of the text shown for it.

/** The themes, in the order the settings offer them. */
export const THEMES = ["system", "light", "dark"] as const satisfies readonly Theme[];

export const settings_schema = z.object({
  language: z.enum(["ar", "en"]),
  theme: z.enum(THEMES),
  dateFormat: z.enum(["dd/MM/yyyy", "yyyy-MM-dd"]),
  weekStartsOn: z.number().int().min(0).max(6),
  lockTimeoutMinutes: z.number().int().min(1).max(1440),
  keepRunningInTray: z.boolean(),
});

export const profile_schema = z.object({
  fullName: z.string().trim().min(1, "forms.required"),
  barNumber: z.string(),
  phone: z.string(),
  officeAddress: z.string(),
});

export const password_change_schema = z
  .object({
    current: z.string().min(1, "forms.required"),
    next: z.string().min(MIN_PASSWORD_LENGTH, "gate.passwordTooShort"),
    confirm: z.string(),
  })
  .superRefine((values, context) => {
    if (values.confirm !== values.next) {
      context.addIssue({ code: "custom", path: ["confirm"], message: "gate.passwordMismatch" });
    }
  });

export type SettingsFormValues = z.infer<typeof settings_schema>;
export type ProfileFormValues = z.input<typeof profile_schema>;
export type PasswordChangeValues = z.input<typeof password_change_schema>;

/** How often the page asks whether the tray exists while it is shown. */
export const TRAY_POLL_MS = 5_000;

/** Whether the cached status says the vault is open (no command is sent). */
export function useUnlocked(): boolean {
  return useQuery({ ...app_status_query, enabled: false, select: (status) => status.unlocked }).data === true;
}

export const settings_query = { queryKey: QUERY_KEYS.settings, queryFn: () => CommandClient.settings() };

export function useSettingsQuery(enabled: boolean) {
  return useQuery({ ...settings_query, enabled });
}

/** The six fields of a settings save: the loaded values with the changes. */
export function update_input_of(settings: AppSettings, changes: Partial<SettingsUpdateInput> = {}): SettingsUpdateInput {
  return {
    language: settings.language,
    theme: settings.theme,
    dateFormat: settings.dateFormat,
    weekStartsOn: settings.weekStartsOn,
    lockTimeoutMinutes: settings.lockTimeoutMinutes,
    keepRunningInTray: settings.keepRunningInTray,
    ...changes,
  };
}

const SETTINGS_UPDATE_KEY = ["settings-update"] as const;

/**
 * The settings as the back end last confirmed them (or as loaded) while a run
 * of saves is under way, one per cache: what a failed save puts back when no
 * later save is still to come.
 */
const stored_settings = new WeakMap<QueryClient, AppSettings>();

/**
 * The settings save of the form and of the language switcher. The change is
 * shown before it is stored, so a save that meets a busy operation gate is
 * sent again until the gate is free (a refusal would quietly undo what the
 * user sees). Saves run one after another and each carries all six values,
 * so the last choice is the one stored; while a later save is still to come,
 * an earlier one's answer leaves the shown values alone. A save that still
 * fails puts the stored values back and is the caller's to report; after a
 * lock (the cache emptied) nothing is put back.
 */
export function useUpdateSettings() {
  const client = useQueryClient();
  // The save asking counts itself: it is pending until its callbacks are done.
  const later_save_pending = () => client.isMutating({ mutationKey: SETTINGS_UPDATE_KEY }) > 1;
  return useMutation({
    mutationKey: SETTINGS_UPDATE_KEY,
    scope: { id: SETTINGS_UPDATE_KEY[0] },
    mutationFn: (input: SettingsUpdateInput) => send_when_gate_free(() => CommandClient.updateSettings(input)),
    onMutate: async (input) => {
      const first_of_run = !later_save_pending();
      await client.cancelQueries({ queryKey: QUERY_KEYS.settings });
      const previous = client.getQueryData<AppSettings>(QUERY_KEYS.settings);
      if (first_of_run) {
        if (previous) stored_settings.set(client, previous);
        else stored_settings.delete(client);
      }
      // The save carries no usage-counter flag: the one loaded is kept.
      client.setQueryData<AppSettings>(QUERY_KEYS.settings, {
        usageCountersEnabled: previous?.usageCountersEnabled ?? false,
        ...input,
      });
    },
    onError: (error) => {
      if (later_save_pending() || parse_command_error(error)?.code === "APP_LOCKED") return;
      const stored = stored_settings.get(client);
      if (stored) client.setQueryData(QUERY_KEYS.settings, stored);
      else void invalidate_after_write(client, { kind: "settings" });
    },
    onSuccess: (settings) => {
      stored_settings.set(client, settings);
      if (!later_save_pending()) client.setQueryData(QUERY_KEYS.settings, settings);
    },
  });
}

export function useProfileQuery(enabled: boolean) {
  return useQuery({ queryKey: QUERY_KEYS.profile, queryFn: () => CommandClient.profile(), enabled });
}

export function useUpdateProfile() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (profile: LawyerProfileDto) => CommandClient.updateProfile(profile),
    onSuccess: (profile) => client.setQueryData(QUERY_KEYS.profile, profile),
  });
}

/** The new password is in force once this succeeds, even when a lock came in between. */
export function useChangePassword() {
  return useMutation({
    mutationFn: ({ current, next }: { current: string; next: string }) =>
      receive_new_password(() => CommandClient.changePassword(current, next)),
  });
}

/** The new key is in force once this succeeds; the old one no longer opens the vault. */
export function useReplaceRecoveryKey() {
  return useMutation({
    mutationFn: (current: string) => receive_recovery_key(() => CommandClient.replaceRecoveryKey(current)),
  });
}

/** Opens one of the developer's contacts with the system's handler (the targets are the back end's). */
export function open_developer_contact(kind: DeveloperContactKind): Promise<null> {
  return CommandClient.openDeveloperContact(kind);
}

/** Asked again every five seconds while the settings page is shown. */
export function useTrayAvailable() {
  return useQuery({
    queryKey: QUERY_KEYS.trayAvailable,
    queryFn: () => CommandClient.trayAvailable(),
    refetchInterval: TRAY_POLL_MS,
  });
}

/** Saves a support bundle where the user chooses; the label names the dialog's one filter. */
export function useSaveSupportBundle() {
  return useMutation({ mutationFn: (filterLabel: string) => CommandClient.saveSupportBundle(filterLabel) });
}
