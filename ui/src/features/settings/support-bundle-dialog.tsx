// The support bundle's section of the about tab: what the bundle holds and never
// holds, and the one button that saves it through the native save dialog. The
// file stays on this computer; the user decides whether to share it.

import { useState } from "react";
import { useTranslation } from "react-i18next";
import { StepDialog, StepDialogDescription } from "@/components/step-dialog";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { error_message_or_fallback, is_cancelled } from "@/lib/commands/errors";
import { useSaveSupportBundle } from "./api/settings";
import { Section, StatusLine } from "./section";

export const SUPPORT_BUNDLE_INCLUDES = ["system", "settings", "schema", "codes", "logs", "readme"] as const;

export function SupportBundleDialog() {
  const { t } = useTranslation();
  const [open, set_open] = useState(false);
  const save = useSaveSupportBundle();
  const saving = save.isPending;

  const request_open_change = (next: boolean) => {
    // Nothing closes the dialog while a save runs: the back end's own dialog is open.
    if (saving) return;
    set_open(next);
  };

  const start = () => {
    if (saving) return;
    save.mutate(t("settings.supportBundle.pickerFilter"), { onSuccess: () => set_open(false) });
  };

  const failure = save.isError && !is_cancelled(save.error) ? error_message_or_fallback(save.error, t("settings.supportBundle.error")) : null;

  return (
    <Section title={t("settings.supportBundle.title")} hint={t("settings.supportBundle.localOnly")}>
      <Button
        variant="outline"
        className="self-start"
        onClick={() => {
          save.reset();
          set_open(true);
        }}
      >
        {t("settings.supportBundle.create")}
      </Button>
      {save.isSuccess && <StatusLine>{t("settings.supportBundle.success")}</StatusLine>}
      <StepDialog open={open} onOpenChange={request_open_change} busy={saving} title={t("settings.supportBundle.title")} wide>
        <StepDialogDescription className="mt-2 text-sm text-muted-foreground">{t("settings.supportBundle.intro")}</StepDialogDescription>
        <ul className="mt-3 list-disc ps-5 text-sm">
          {SUPPORT_BUNDLE_INCLUDES.map((item) => (
            <li key={item}>{t(`settings.supportBundle.includes.${item}`)}</li>
          ))}
        </ul>
        <div className="mt-3 flex flex-col gap-2 text-sm">
          <p>{t("settings.supportBundle.excludes")}</p>
          <p>{t("settings.supportBundle.localOnly")}</p>
          <p>{t("settings.supportBundle.freshFile")}</p>
        </div>
        {failure && !saving && (
          <Alert variant="destructive" className="mt-4">
            {failure}
          </Alert>
        )}
        <div className="mt-6 flex flex-wrap gap-2 sm:justify-start">
          <Button disabled={saving} onClick={start}>
            {saving ? t("settings.supportBundle.saving") : t("settings.supportBundle.chooseDestination")}
          </Button>
          <Button variant="outline" disabled={saving} onClick={() => request_open_change(false)}>
            {t("common.cancel")}
          </Button>
        </div>
      </StepDialog>
    </Section>
  );
}
