// The header of a case's file: its number, status and references, and its
// actions (edit, the export, archive with its confirmation or restore, and
// the permanent deletion of an archived case), with the notices under it.

import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { ConfirmArchiveDialog, useConfirmation } from "@/components/confirm-delete-dialog";
import { RecordHeader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import type { CaseDetail } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { CaseStatusBadge, OfficialReference, useArchiveCase } from "@/lib/records/cases";
import { useRestoreCase } from "./api/cases";
import type { CaseSlots } from "./case-detail-page";

export function CaseFileHeader({ detail, slots, onEdit, children }: { detail: CaseDetail; slots: CaseSlots; onEdit: () => void; children?: ReactNode }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const id = detail.id;
  const archived = detail.archivedAt !== null;
  const archive = useArchiveCase();
  const restore = useRestoreCase();
  const asking = useConfirmation<string>(archive);

  const meta = [
    detail.officialNumber ? <OfficialReference key="ref" number={detail.officialNumber} year={detail.officialYear} judicialYear={detail.judicialYear} /> : t("cases.detail.noOfficialNumber"),
    detail.courtName,
    detail.clients.length > 0 ? format.list(detail.clients.map((entry) => entry.fullName)) : null,
  ].filter(Boolean);

  return (
    <>
      <RecordHeader
        icon="cases"
        kicker={t("cases.detail.kicker")}
        title={detail.internalNumber}
        badges={<CaseStatusBadge status={detail.status} archived={archived} />}
        meta={meta.map((part, index) => (
          <span key={index}>
            {index > 0 && " · "}
            {part}
          </span>
        ))}
        actions={
          <>
            {!archived && (
              <Button variant="outline" onClick={onEdit}>
                {t("records.edit")}
              </Button>
            )}
            {slots.exportAction?.(id)}
            {archived && slots.deletion?.(id)}
            {archived ? (
              <Button variant="outline" disabled={restore.isPending} onClick={() => restore.mutate(id)}>
                {t("records.restore")}
              </Button>
            ) : (
              <Button variant="outline" onClick={() => asking.ask(id)}>
                {t("records.archive")}
              </Button>
            )}
          </>
        }
      />
      {children}
      {archived && <Alert>{t("cases.detail.archivedNotice")}</Alert>}
      {restore.isError && <Alert variant="destructive">{t("records.statusChangeError")}</Alert>}
      <ConfirmArchiveDialog target={asking.target} onClose={asking.close} write={archive} title={t("cases.detail.archiveTitle")} description={t("cases.detail.archiveDescription")} />
    </>
  );
}
