import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function PowerOfAttorneyListPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("poa.listKicker")} title={t("poa.title")} description={t("poa.description")} icon="poa" />;
}
