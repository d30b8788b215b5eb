import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function DocumentsPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("nav.groups.records")} title={t("documents.pageAll")} description={t("documents.pageAllHint")} icon="documents" />;
}
