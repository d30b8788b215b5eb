import { useTranslation } from "react-i18next";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";

/** A records list the screen needs failed: said, with a retry, instead of locking every row in silence. */
export function RecordsLoadError({ section, onRetry }: { section: string; onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <Alert variant="destructive" className="flex flex-wrap items-center justify-between gap-3">
      <span>{t("records.sectionLoadError", { section })}</span>
      <Button variant="outline" size="sm" onClick={onRetry}>
        {t("app.retry")}
      </Button>
    </Alert>
  );
}
