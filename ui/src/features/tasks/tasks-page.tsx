import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function TasksPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("tasks.kicker")} title={t("tasks.title")} description={t("tasks.description")} icon="tasks" />;
}
