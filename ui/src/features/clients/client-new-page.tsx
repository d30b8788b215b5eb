import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function ClientNewPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("clients.editorKicker")} title={t("clients.newTitle")} description={t("clients.editorDescription")} icon="clients" />;
}
