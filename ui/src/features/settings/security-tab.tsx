import { useState } from "react";
import { useForm } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { PasswordInput } from "@/components/password-input";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Select } from "@/components/ui/input";
import { MIN_PASSWORD_LENGTH } from "@/lib/forms/password";
import { password_change_schema, useChangePassword, type PasswordChangeValues } from "./api/settings";
import { RecoveryKeyReplacement } from "./recovery-key-replacement";
import { Section, StatusLine } from "./section";
import type { SettingsForm } from "./settings-form";

const LOCK_TIMEOUT_CHOICES = [1, 5, 10, 15, 30, 60];

/** The fixed choices, then the stored time when it is none of them. */
export function lock_timeout_options(stored: number): number[] {
  return LOCK_TIMEOUT_CHOICES.includes(stored) ? LOCK_TIMEOUT_CHOICES : [...LOCK_TIMEOUT_CHOICES, stored];
}

export function SecurityTab({ settings, storedTimeout }: { settings: SettingsForm; storedTimeout: number }) {
  return (
    <div className="flex flex-col gap-6">
      <LockSection settings={settings} storedTimeout={storedTimeout} />
      <PasswordChange />
      <RecoveryKeyReplacement />
    </div>
  );
}

function LockSection({ settings, storedTimeout }: { settings: SettingsForm; storedTimeout: number }) {
  const { t } = useTranslation();
  const { form, save, saving, outcome } = settings;
  return (
    <Section title={t("settings.security.lockTitle")} hint={t("settings.security.lockHint")}>
      <GuardedForm onSubmit={save("lock")} className="flex flex-col gap-4">
        <Field label={t("settings.lockTimeout")}>
          <Select className="max-w-xs" {...form.register("lockTimeoutMinutes", { setValueAs: (value: string | number) => Number(value) })}>
            {lock_timeout_options(storedTimeout).map((minutes) => (
              <option key={minutes} value={minutes}>
                {`${minutes} ${t("settings.minutes")}`}
              </option>
            ))}
          </Select>
        </Field>
        <Button type="submit" className="self-start" disabled={saving}>
          {t("settings.security.lockSave")}
        </Button>
        {outcome?.source === "lock" && !outcome.ok && <Alert variant="destructive">{t("settings.saveError")}</Alert>}
      </GuardedForm>
    </Section>
  );
}

function PasswordChange() {
  const { t } = useTranslation();
  const change = useChangePassword();
  const [changed, set_changed] = useState(false);
  const form = useForm<PasswordChangeValues>({
    resolver: zodResolver(password_change_schema),
    defaultValues: { current: "", next: "", confirm: "" },
  });
  const { errors } = form.formState;
  const error_text = (message: string | undefined) => (message ? t(message, { count: MIN_PASSWORD_LENGTH }) : undefined);

  const submit = form.handleSubmit(async ({ current, next }) => {
    set_changed(false);
    await change.mutateAsync({ current, next });
    form.reset();
    set_changed(true);
  });

  return (
    <Section title={t("settings.security.passwordTitle")} hint={t("settings.security.passwordHint")}>
      <GuardedForm onSubmit={submit} className="flex flex-col gap-4">
        <Field label={t("settings.security.currentPassword")} required error={error_text(errors.current?.message)}>
          <PasswordInput autoComplete="current-password" {...form.register("current")} />
        </Field>
        <Field
          label={t("gate.fields.newPassword")}
          required
          hint={t("gate.passwordHint", { count: MIN_PASSWORD_LENGTH })}
          error={error_text(errors.next?.message)}
        >
          <PasswordInput autoComplete="new-password" {...form.register("next")} />
        </Field>
        <Field label={t("gate.fields.confirmPassword")} required error={error_text(errors.confirm?.message)}>
          <PasswordInput autoComplete="new-password" {...form.register("confirm")} />
        </Field>
        <Button type="submit" className="self-start" disabled={change.isPending}>
          {t("settings.security.passwordTitle")}
        </Button>
        {changed && <StatusLine>{t("settings.security.passwordChanged")}</StatusLine>}
        {change.isError && <Alert variant="destructive">{t("settings.security.passwordError")}</Alert>}
      </GuardedForm>
    </Section>
  );
}
