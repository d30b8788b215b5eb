// The one settings form of the page: the general tab and the lock section of
// the security tab both edit and submit it, so either save sends all six
// values as they stand.

import { useState } from "react";
import { useForm } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import type { AppSettings } from "@/lib/commands/types";
import { change_language } from "@/lib/i18n";
import { settings_schema, update_input_of, useUpdateSettings, type SettingsFormValues } from "./api/settings";

export type SettingsSaveSource = "general" | "lock";

export interface SettingsSaveOutcome {
  source: SettingsSaveSource;
  ok: boolean;
}

export function useSettingsForm(settings: AppSettings) {
  const update = useUpdateSettings();
  const [outcome, set_outcome] = useState<SettingsSaveOutcome | null>(null);
  const form = useForm<SettingsFormValues>({
    resolver: zodResolver(settings_schema),
    // Refilled whenever the cached settings change: after an optimistic
    // update, after a failure has put the old ones back, after a read.
    values: update_input_of(settings),
  });

  const save = (source: SettingsSaveSource) =>
    form.handleSubmit(async (values) => {
      set_outcome(null);
      try {
        const saved = await update.mutateAsync(values);
        await change_language(saved.language);
        set_outcome({ source, ok: true });
      } catch (error) {
        set_outcome({ source, ok: false });
        throw error;
      }
    });

  return { form, save, saving: update.isPending, outcome, clear_outcome: () => set_outcome(null) };
}

export type SettingsForm = ReturnType<typeof useSettingsForm>;
