import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function FinancesPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("finances.kicker")} title={t("finances.title")} description={t("finances.description")} icon="finances" />;
}
