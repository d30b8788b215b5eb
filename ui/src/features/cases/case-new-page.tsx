import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function CaseNewPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("cases.editorKicker")} title={t("cases.newTitle")} description={t("cases.editorDescription")} icon="cases" />;
}
