// The settings' card for an export of every record: its heading, the reminder
// that an export is no backup, and the action itself.

import { useTranslation } from "react-i18next";
import { Card } from "@/components/ui/card";
import { ExportAction } from "./export-action";

export function ExportAllSection({ disabled = false }: { disabled?: boolean }) {
  const { t } = useTranslation();
  return (
    <Card className="flex flex-col gap-4">
      <header>
        <h2 className="text-lg font-bold">{t("exports.title")}</h2>
        <p className="mt-1 text-sm text-muted-foreground">{t("exports.description")}</p>
      </header>
      <ExportAction disabled={disabled} />
    </Card>
  );
}
