import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { BackupsPanel } from "./backups-panel";
import { Note, Section } from "./section";

export function BackupsTab({ exportAll }: { exportAll?: (disabled: boolean) => ReactNode } = {}) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <Section title={t("settings.backups.title")} hint={t("settings.backups.hint")}>
        <BackupsPanel exportAll={exportAll} />
      </Section>
      <Note icon="backup" title={t("settings.backups.restoreTitle")} text={t("settings.backups.restoreHint")} />
    </div>
  );
}
