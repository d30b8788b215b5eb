import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function ClientDetailPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("clients.detail.kicker")} title={t("clients.title")} icon="clients" />;
}
