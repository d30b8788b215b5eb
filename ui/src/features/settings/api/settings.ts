// The settings' cache hooks: read while the vault is open, saved with an
// optimistic update that is put back when the save fails.

import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { CommandClient } from "@/lib/commands/client";
import { QUERY_KEYS } from "@/lib/commands/cache";
import type { AppSettings, SettingsUpdateInput } from "@/lib/commands/types";

export function use_settings_query(enabled: boolean) {
  return useQuery({ queryKey: QUERY_KEYS.settings, queryFn: () => CommandClient.settings(), enabled });
}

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
      if (previous) client.setQueryData<AppSettings>(QUERY_KEYS.settings, { ...previous, ...input });
      return { previous };
    },
    onError: (_error, _input, context) => {
      if (context?.previous) client.setQueryData(QUERY_KEYS.settings, context.previous);
    },
    onSuccess: (settings) => client.setQueryData(QUERY_KEYS.settings, settings),
  });
}
