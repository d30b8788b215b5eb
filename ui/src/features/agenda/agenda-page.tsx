import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function AgendaPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("agenda.kicker")} title={t("agenda.title")} description={t("agenda.description")} icon="calendar" />;
}
