import { useState } from "react";
import { useForm } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Input, Textarea } from "@/components/ui/input";
import type { LawyerProfileDto } from "@/lib/commands/types";
import { profile_schema, useProfileQuery, useUpdateProfile, type ProfileFormValues } from "./api/settings";
import { Section, StatusLine } from "./section";

function form_values(profile: LawyerProfileDto | undefined): ProfileFormValues {
  return {
    fullName: profile?.fullName ?? "",
    barNumber: profile?.barNumber ?? "",
    phone: profile?.phone ?? "",
    officeAddress: profile?.officeAddress ?? "",
  };
}

const or_null = (text: string) => (text.trim() === "" ? null : text);

/** What a save sends: the trimmed name, empty texts as null, the one currency. */
export function profile_of(values: ProfileFormValues): LawyerProfileDto {
  return {
    fullName: values.fullName.trim(),
    barNumber: or_null(values.barNumber),
    phone: or_null(values.phone),
    officeAddress: or_null(values.officeAddress),
    defaultCurrency: "EGP",
  };
}

export function ProfileTab({ enabled }: { enabled: boolean }) {
  const profile = useProfileQuery(enabled);
  // A new name from outside (a restore, another save) starts the form afresh.
  return <ProfileForm key={profile.data?.fullName ?? ""} profile={profile.data} />;
}

function ProfileForm({ profile }: { profile: LawyerProfileDto | undefined }) {
  const { t } = useTranslation();
  const update = useUpdateProfile();
  const [saved, set_saved] = useState(false);
  const form = useForm<ProfileFormValues>({
    resolver: zodResolver(profile_schema),
    defaultValues: form_values(undefined),
    // Follows the loaded profile for the fields the user has not changed.
    values: profile ? form_values(profile) : undefined,
    resetOptions: { keepDirtyValues: true },
  });
  const { errors } = form.formState;

  const submit = form.handleSubmit(async (values) => {
    set_saved(false);
    await update.mutateAsync(profile_of(values));
    set_saved(true);
  });

  return (
    <Section title={t("settings.profile.title")} hint={t("settings.profile.hint")}>
      <GuardedForm onSubmit={submit} className="flex flex-col gap-4">
        <Field label={t("settings.profile.fullName")} required error={errors.fullName?.message && t(errors.fullName.message)}>
          <Input autoComplete="name" {...form.register("fullName")} />
        </Field>
        <div className="grid gap-4 sm:grid-cols-2">
          <Field label={t("settings.profile.barNumber")}>
            <Input {...form.register("barNumber")} />
          </Field>
          <Field label={t("settings.profile.phone")}>
            <Input dir="ltr" type="tel" autoComplete="tel" {...form.register("phone")} />
          </Field>
        </div>
        <Field label={t("settings.profile.officeAddress")}>
          <Textarea {...form.register("officeAddress")} />
        </Field>
        <div className="flex flex-wrap items-center gap-3">
          <Button type="submit" disabled={!profile || update.isPending}>
            {t("settings.profile.save")}
          </Button>
          {saved && <StatusLine>{t("settings.profile.saved")}</StatusLine>}
        </div>
        {update.isError && <Alert variant="destructive">{t("settings.profile.saveError")}</Alert>}
      </GuardedForm>
    </Section>
  );
}
