import { useId } from "react";
import { Controller } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { ChoiceSelect, CodeSelect } from "@/components/code-lists";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Switch } from "@/components/ui/switch";
import { THEMES, useTrayAvailable } from "./api/settings";
import { Section, StatusLine } from "./section";
import type { SettingsForm } from "./settings-form";

/** Saturday first: the usual office week here, then Sunday and Monday. */
const LANGUAGES = [
  ["ar", "gate.fields.languageAr"],
  ["en", "gate.fields.languageEn"],
] as const;

const DATE_FORMATS = [
  ["dd/MM/yyyy", "settings.display.dayFirst"],
  ["yyyy-MM-dd", "settings.display.yearFirst"],
] as const;

const WEEK_STARTS = [
  [6, "settings.display.saturday"],
  [0, "settings.display.sunday"],
  [1, "settings.display.monday"],
] as const;

export function GeneralTab({ settings }: { settings: SettingsForm }) {
  const { t } = useTranslation();
  const { form, save, saving, outcome } = settings;
  const tray = useTrayAvailable();
  const tray_available = tray.data === true;
  const tray_label = useId();
  const invalid = Object.keys(form.formState.errors).length > 0;
  const as_number = { setValueAs: (value: string | number) => Number(value) };

  return (
    <Section title={t("settings.display.title")} hint={t("settings.display.hint")}>
      <GuardedForm onSubmit={save("general")} className="flex flex-col gap-4">
        <div className="grid gap-4 sm:grid-cols-2">
          <Field label={t("settings.language")}>
            <ChoiceSelect choices={LANGUAGES} {...form.register("language")} />
          </Field>
          <Field label={t("settings.theme")}>
            <CodeSelect codes={THEMES} texts="settings.themes" {...form.register("theme")} />
          </Field>
          <Field label={t("settings.display.dateFormat")}>
            <ChoiceSelect choices={DATE_FORMATS} {...form.register("dateFormat")} />
          </Field>
          <Field label={t("settings.display.weekStart")}>
            <ChoiceSelect choices={WEEK_STARTS} {...form.register("weekStartsOn", as_number)} />
          </Field>
        </div>
        <div className="flex items-start justify-between gap-4 rounded-lg border border-border p-3">
          <div>
            <p id={tray_label} className="text-sm font-semibold">
              {t("settings.tray.label")}
            </p>
            <p className="mt-1 text-xs text-muted-foreground">
              {tray.data === false ? t("settings.tray.unavailable") : t("settings.tray.hint")}
            </p>
          </div>
          <Controller
            control={form.control}
            name="keepRunningInTray"
            render={({ field }) => (
              <Switch
                aria-labelledby={tray_label}
                checked={field.value}
                onCheckedChange={(checked) => field.onChange(checked)}
                disabled={!tray_available || saving}
              />
            )}
          />
        </div>
        {invalid && <Alert variant="destructive">{t("settings.display.invalid")}</Alert>}
        <div className="flex flex-wrap items-center gap-3">
          <Button type="submit" disabled={saving}>
            {t("settings.save")}
          </Button>
          {outcome?.source === "general" && outcome.ok && <StatusLine>{t("settings.saved")}</StatusLine>}
        </div>
        {outcome?.source === "general" && !outcome.ok && <Alert variant="destructive">{t("settings.saveError")}</Alert>}
      </GuardedForm>
    </Section>
  );
}
