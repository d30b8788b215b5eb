import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function SettingsPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("settings.kicker")} title={t("settings.title")} description={t("settings.description")} icon="settings" />;
}
