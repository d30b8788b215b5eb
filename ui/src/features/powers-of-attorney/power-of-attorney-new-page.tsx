import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function PowerOfAttorneyNewPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("poa.kicker")} title={t("poa.add")} description={t("poa.editorDescription")} icon="poa" />;
}
