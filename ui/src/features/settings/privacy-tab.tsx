import type { ReactNode } from "react";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { Fact } from "@/components/page";
import { button_variants } from "@/components/ui/button";
import { Note, Section } from "./section";

const PLACES = [
  ["settings.privacy.documents", "settings.privacy.documentsValue"],
  ["settings.privacy.backups", "settings.privacy.backupsValue"],
  ["settings.privacy.network", "settings.privacy.networkValue"],
] as const;

export function PrivacyTab({ dangerZone }: { dangerZone?: ReactNode } = {}) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <Section title={t("deletion.dangerZone")} hint={t("deletion.policy.all")} className="border-destructive/40">
        {dangerZone}
      </Section>
      <Section title={t("settings.privacy.title")} hint={t("settings.privacy.hint")}>
        <dl className="grid gap-4">
          {PLACES.map(([label, value]) => (
            <Fact key={label} label={t(label)} value={t(value)} />
          ))}
        </dl>
        <Link to="/settings?tab=backups" className={button_variants({ variant: "outline", className: "self-start" })}>
          {t("settings.privacy.manageBackups")}
        </Link>
      </Section>
      <Note icon="lock" title={t("settings.privacy.documentsNoteTitle")} text={t("settings.privacy.documentsNote")} />
    </div>
  );
}
