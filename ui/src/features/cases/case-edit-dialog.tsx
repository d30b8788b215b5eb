// The dialog that edits a case's own fields from its file; its clients stay
// as they are (the relationships tab changes them).

import { useTranslation } from "react-i18next";
import { EditDialog } from "@/components/edit-dialog";
import type { CaseDetail } from "@/lib/commands/types";
import { useUpdateCase } from "@/lib/records/cases";
import { CaseEditForm } from "./case-form";

export function CaseEditDialog({ detail, open, onOpenChange, onSaved }: { detail: CaseDetail; open: boolean; onOpenChange: (open: boolean) => void; onSaved: () => void }) {
  const { t } = useTranslation();
  const update = useUpdateCase();
  return (
    <EditDialog open={open} onOpenChange={onOpenChange} title={t("cases.detail.editTitle")} save={update} failure={t("records.saveRetry")}>
      <CaseEditForm
        detail={detail}
        busy={update.isPending}
        onCancel={() => onOpenChange(false)}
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
    </EditDialog>
  );
}
