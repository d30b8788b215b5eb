import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function TodayPage() {
  const { t } = useTranslation();
  return <ScreenPending title={t("dashboard.today")} description={t("dashboard.todayDescription")} icon="home" />;
}
