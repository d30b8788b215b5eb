import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function ClientListPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("clients.kicker")} title={t("clients.title")} description={t("clients.description")} icon="clients" />;
}
