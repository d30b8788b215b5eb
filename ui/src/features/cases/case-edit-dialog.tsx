// The dialog that edits a case's own fields from its file; its clients stay
// as they are (the relationships tab changes them).

import { useTranslation } from "react-i18next";
import { FormDialog } from "@/components/form-dialog";
import { Alert } from "@/components/ui/alert";
import type { CaseDetail } from "@/lib/commands/types";
import { error_message_or_fallback } from "@/lib/commands/errors";
import { useUpdateCase } from "@/lib/records/cases";
import { CaseEditForm } from "./case-form";

export function CaseEditDialog({ detail, open, onOpenChange, onSaved }: { detail: CaseDetail; open: boolean; onOpenChange: (open: boolean) => void; onSaved: () => void }) {
  const { t } = useTranslation();
  return (
    <FormDialog open={open} onOpenChange={onOpenChange} title={t("cases.detail.editTitle")}>
      {open && <CaseEditBody detail={detail} onCancel={() => onOpenChange(false)} onSaved={onSaved} />}
    </FormDialog>
  );
}

/** Mounted with each opening, so the save's state starts afresh every time. */
function CaseEditBody({ detail, onCancel, onSaved }: { detail: CaseDetail; onCancel: () => void; onSaved: () => void }) {
  const { t } = useTranslation();
  const update = useUpdateCase();
  return (
    <div className="flex flex-col gap-4">
      <CaseEditForm
        detail={detail}
        busy={update.isPending}
        onCancel={onCancel}
        onSubmit={async (values) => {
          const clients = detail.clients.map((entry) => ({
            clientId: entry.clientId,
            ...(entry.legalCapacity !== null && { legalCapacity: entry.legalCapacity }),
            ...(entry.notes !== null && { notes: entry.notes }),
          }));
          await update.mutateAsync({ id: detail.id, ...values, clients });
          onSaved();
        }}
      />
      {update.isError && <Alert variant="destructive">{error_message_or_fallback(update.error, t("records.saveRetry"))}</Alert>}
    </div>
  );
}
