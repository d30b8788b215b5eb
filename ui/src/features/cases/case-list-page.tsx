import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function CaseListPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("cases.kicker")} title={t("cases.title")} description={t("cases.description")} icon="cases" />;
}
