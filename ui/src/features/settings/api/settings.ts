// The settings page's cache hooks. The settings and the profile are read
// only while the vault is open; a settings save shows the new values at once
// and puts the old ones back when it fails.

import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { CommandClient } from "@/lib/commands/client";
import { app_status_query, QUERY_KEYS } from "@/lib/commands/cache";
import { receive_new_password } from "@/lib/commands/new-password";
import type { AppSettings, LawyerProfileDto, SettingsUpdateInput } from "@/lib/commands/types";

/** How often the page asks whether the tray exists while it is shown. */
export const TRAY_POLL_MS = 5_000;

/** Whether the cached status says the vault is open (no command is sent). */
export function use_unlocked(): boolean {
  return useQuery({ ...app_status_query, enabled: false, select: (status) => status.unlocked }).data === true;
}

export function use_settings_query(enabled: boolean) {
  return useQuery({ queryKey: QUERY_KEYS.settings, queryFn: () => CommandClient.settings(), enabled });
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

export function use_update_settings() {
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
      else void client.invalidateQueries({ queryKey: QUERY_KEYS.settings });
    },
    onSuccess: (settings) => client.setQueryData(QUERY_KEYS.settings, settings),
  });
}

export function use_profile_query(enabled: boolean) {
  return useQuery({ queryKey: QUERY_KEYS.profile, queryFn: () => CommandClient.profile(), enabled });
}

export function use_update_profile() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (profile: LawyerProfileDto) => CommandClient.updateProfile(profile),
    onSuccess: (profile) => client.setQueryData(QUERY_KEYS.profile, profile),
  });
}

/** The new password is in force once this succeeds, even when a lock came in between. */
export function use_change_password() {
  return useMutation({
    mutationFn: ({ current, next }: { current: string; next: string }) =>
      receive_new_password(() => CommandClient.changePassword(current, next)),
  });
}

/** Asked again every five seconds while the settings page is shown. */
export function use_tray_available() {
  return useQuery({
    queryKey: QUERY_KEYS.trayAvailable,
    queryFn: () => CommandClient.trayAvailable(),
    refetchInterval: TRAY_POLL_MS,
  });
}

/** Saves a support bundle where the user chooses; the label names the dialog's one filter. */
export function use_save_support_bundle() {
  return useMutation({ mutationFn: (filterLabel: string) => CommandClient.saveSupportBundle(filterLabel) });
}
