// One payment or expense read-only, with the way to its edit form and its
// deletion; a deletion is confirmed first and never started twice.

import { useTranslation } from "react-i18next";
import { ConfirmDeleteDialog, useConfirmation } from "@/components/confirm-delete-dialog";
import { Fact } from "@/components/page";
import { Button } from "@/components/ui/button";
import { error_message_or_fallback } from "@/lib/commands/errors";
import { useFormatters } from "@/lib/format/format-context";
import { entry_date, useDeleteEntry, type Entry } from "./api/finances";

export function DeleteEntryAction({ entry, onDeleted }: { entry: Entry; onDeleted: () => void }) {
  const { t } = useTranslation();
  const remove = useDeleteEntry(entry);
  const asking = useConfirmation<undefined>(remove);
  const title = t(`finances.deleteTitle.${entry.type}`);
  return (
    <>
      <Button variant="ghost" className="text-destructive" onClick={() => asking.ask(undefined)}>
        {t("finances.delete")}
      </Button>
      <ConfirmDeleteDialog
        target={asking.target}
        onClose={asking.close}
        write={remove}
        title={title}
        description={t(`finances.deleteDescription.${entry.type}`)}
        failure={(error) => error_message_or_fallback(error, t("finances.deleteError"))}
        onDone={onDeleted}
      />
    </>
  );
}

export interface EntryInspectionProps {
  entry: Entry;
  caseName?: string;
  clientName?: string;
  readOnly?: boolean;
  onEdit: () => void;
  onClose: () => void;
}

export function EntryInspection({ entry, caseName, clientName, readOnly = false, onEdit, onClose }: EntryInspectionProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  return (
    <div className="flex flex-col gap-4">
      <dl className="grid gap-3 sm:grid-cols-2">
        <Fact label={t("cases.detail.entryDate")} value={format.date(entry_date(entry))} />
        <Fact label={t("finances.case")} value={caseName || "—"} />
        <Fact label={t("finances.client")} value={clientName || "—"} />
        <Fact label={t("cases.detail.entryAmount")} value={<bdi>{format.money(entry.value.amountMinor)}</bdi>} />
        <Fact label={t("common.notes")} value={entry.value.notes || "—"} wide />
      </dl>
      <div className="flex flex-wrap justify-end gap-2">
        {!readOnly && <DeleteEntryAction entry={entry} onDeleted={onClose} />}
        <Button variant="outline" disabled={readOnly} onClick={onEdit}>
          {t("cases.detail.editEntryButton")}
        </Button>
        <Button variant="secondary" data-draft-cancel="" onClick={onClose}>
          {t("records.close")}
        </Button>
      </div>
    </div>
  );
}
