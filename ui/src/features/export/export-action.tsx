// The unencrypted export: one button, a warning that must be confirmed, and
// after success the new folder's name with a button that shows it in the file
// manager. The case page passes its case; the settings' privacy tab passes none
// and exports every record.

import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ConfirmDialog } from "@/components/confirm-dialog";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { useClickGuard } from "@/components/use-click-guard";
import { error_message_or_fallback, is_cancelled } from "@/lib/commands/errors";
import type { Id } from "@/lib/commands/types";
import { useCreateExport, useRevealExport } from "./api/exports";

export interface ExportActionProps {
  caseId?: Id;
  disabled?: boolean;
}

export function ExportAction({ caseId, disabled = false }: ExportActionProps) {
  const { t } = useTranslation();
  const [open, set_open] = useState(false);
  const create = useCreateExport(caseId);
  const reveal = useRevealExport();
  const guard = useClickGuard();
  const exporting = create.isPending;
  const scoped = caseId !== undefined;

  const confirm = () =>
    guard((release) =>
      create.mutate(undefined, {
        onSuccess: () => set_open(false),
        onError: (error) => {
          // A closed folder dialog is the user's own answer, not a failure.
          if (is_cancelled(error)) set_open(false);
        },
        onSettled: release,
      }),
    );

  const show = () => {
    const token = create.data?.token;
    if (token === undefined) return;
    guard((release) => reveal.mutate(token, { onSettled: release }));
  };

  const dialog_error = create.isError && !is_cancelled(create.error) ? error_message_or_fallback(create.error, t("exports.failed")) : null;

  return (
    // Held to a readable width: the folder's name is one long word, and in a
    // record's header an unbroken line would squeeze the title beside it.
    <div className="detail-stack grid max-w-sm justify-items-start gap-3">
      <Button
        type="button"
        variant="outline"
        disabled={disabled || exporting || reveal.isPending}
        onClick={() => {
          create.reset();
          reveal.reset();
          set_open(true);
        }}
      >
        {scoped ? t("exports.caseAction") : t("exports.allAction")}
      </Button>
      <ConfirmDialog
        open={open}
        onOpenChange={(next) => {
          if (!exporting) set_open(next);
        }}
        title={t("exports.warningTitle")}
        description={scoped ? t("exports.caseWarning") : t("exports.allWarning")}
        confirmLabel={exporting ? t("exports.creating") : t("exports.confirm")}
        cancelLabel={t("common.cancel")}
        onConfirm={confirm}
        pending={exporting}
        error={dialog_error}
      />
      {create.isSuccess && (
        <>
          <p role="status" className="[overflow-wrap:anywhere]">
            {t("exports.success")} <bdi dir="auto">{create.data.folderName}</bdi>
          </p>
          <Button type="button" variant="secondary" className="self-start" disabled={reveal.isPending} onClick={show}>
            {t("exports.reveal")}
          </Button>
        </>
      )}
      {reveal.isError && <Alert variant="destructive">{error_message_or_fallback(reveal.error, t("exports.revealFailed"))}</Alert>}
    </div>
  );
}
