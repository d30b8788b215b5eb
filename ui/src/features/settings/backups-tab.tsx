import { useTranslation } from "react-i18next";
import { Note, Section } from "./section";

export function BackupsTab() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <Section title={t("settings.backups.title")} hint={t("settings.backups.hint")}>
        {/* The backups panel is built with the backups and goes here. */}
      </Section>
      <Note icon="backup" title={t("settings.backups.restoreTitle")} text={t("settings.backups.restoreHint")} />
    </div>
  );
}
