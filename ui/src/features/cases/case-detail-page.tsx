import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function CaseDetailPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("cases.detail.kicker")} title={t("cases.title")} icon="cases" />;
}
