import { useTranslation } from "react-i18next";
import { ScreenPending } from "@/components/page";

export function PowerOfAttorneyDetailPage() {
  const { t } = useTranslation();
  return <ScreenPending kicker={t("poa.kicker")} title={t("poa.title")} icon="poa" />;
}
