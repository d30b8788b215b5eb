// The backups panel's card for an export of every record: its heading, the
// reminder that an export is no backup, and the action itself. It sits among
// the panel's own cards, under the tab's heading.

import { useTranslation } from "react-i18next";
import { ExportAction } from "./export-action";

export function ExportAllSection({ disabled = false }: { disabled?: boolean }) {
  const { t } = useTranslation();
  return (
    <section className="panel export-all flex flex-col gap-2 rounded-xl border border-border p-4">
      <h3 className="font-semibold">{t("exports.title")}</h3>
      <p className="text-sm text-muted-foreground">{t("exports.description")}</p>
      <ExportAction disabled={disabled} />
    </section>
  );
}
