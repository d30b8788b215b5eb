// The settings page's requests: the rules of its forms, and its queries and
// mutations with what each of them changes in the cache. The settings and the
// profile are read only while the vault is open; a settings save shows the new
// values at once and puts the old ones back when it fails.

import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { z } from "zod";
import { CommandClient } from "@/lib/commands/client";
import { app_status_query, invalidate_after_write, QUERY_KEYS } from "@/lib/commands/cache";
import { receive_new_password } from "@/lib/commands/new-password";
import { receive_recovery_key } from "@/lib/commands/recovery-key";
import type { AppSettings, DeveloperContactKind, LawyerProfileDto, SettingsUpdateInput } from "@/lib/commands/types";
import { MIN_PASSWORD_LENGTH } from "@/lib/forms/password";

// The forms' rules. Each message is the locale key of the text shown for it.

export const settings_schema = z.object({
  language: z.enum(["ar", "en"]),
  theme: z.enum(["system", "light", "dark"]),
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

export function useUpdateSettings() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: SettingsUpdateInput) => CommandClient.updateSettings(input),
    onMutate: async (input) => {
      await client.cancelQueries({ queryKey: QUERY_KEYS.settings });
      const previous = client.getQueryData<AppSettings>(QUERY_KEYS.settings);
      // The save carries no usage-counter flag: the one loaded is kept.
      client.setQueryData<AppSettings>(QUERY_KEYS.settings, {
        usageCountersEnabled: previous?.usageCountersEnabled ?? false,
        ...input,
      });
      return { previous };
    },
    onError: (_error, _input, context) => {
      if (context?.previous) client.setQueryData(QUERY_KEYS.settings, context.previous);
      else void invalidate_after_write(client, { kind: "settings" });
    },
    onSuccess: (settings) => client.setQueryData(QUERY_KEYS.settings, settings),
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
