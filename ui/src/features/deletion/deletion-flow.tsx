// The page's side of a permanent deletion. `DeletionFlow` previews what a
// deletion removes, takes the confirmation (with the safety backup for a
// delete-all), commits, offers to retry files that could not be removed and
// then leaves the deleted record's page, or resets the application after a
// delete-all. `PendingCleanupPanel` retries removals an earlier deletion left.
//
// One run at a time (preview, commit, retry); Cancel and unmounting forget the
// run under way, so an answer that arrives later changes nothing on screen.

import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { Field } from "@/components/field";
import { StepDialog, StepDialogDescription } from "@/components/step-dialog";
import { useSingleFlight } from "@/components/use-single-flight";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/input";
import { error_message_for, parse_command_error } from "@/lib/commands/errors";
import type { DeletionCommitResult, DeletionPreview, DeletionTarget } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { useDeletionCommit, useDeletionFinished, useDeletionPreview, useDeletionRetryCleanup } from "./api/deletion";

const has_failures = (r: DeletionCommitResult) => r.failedManagedFiles > 0 || r.failedVaultEntries > 0;

export function DeletionFlow({ target }: { target: DeletionTarget }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const navigate = useNavigate();
  const preview_call = useDeletionPreview();
  const commit_call = useDeletionCommit();
  const retry_call = useDeletionRetryCleanup();
  const finished = useDeletionFinished();
  const [open, set_open] = useState(false);
  const [preview, set_preview] = useState<DeletionPreview | null>(null);
  const [backup_first, set_backup_first] = useState(false);
  const [result, set_result] = useState<DeletionCommitResult | null>(null);
  const { busy: working, failure: error, set_failure: set_error, run, running, forget } = useSingleFlight();

  const finish = () => {
    set_open(false);
    void navigate(target.kind === "all" ? "/" : target.kind === "client" ? "/clients" : "/cases", { replace: true });
    void finished(target);
  };

  const handle_result = (answer: DeletionCommitResult) => {
    set_result(answer);
    set_preview(null);
    if (!has_failures(answer)) finish();
  };

  const start_preview = () =>
    run(async (current) => {
      set_open(true);
      set_result(null);
      set_preview(null);
      set_backup_first(false);
      const answer = await preview_call.mutateAsync(target);
      if (current()) set_preview(answer);
    });

  const start_commit = () => {
    if (!preview) return;
    const input = { target, token: preview.token, backupFirst: target.kind === "all" && backup_first };
    void run(async (current) => {
      try {
        const answer = await commit_call.mutateAsync(input);
        if (current()) handle_result(answer);
      } catch (failure) {
        if (current() && parse_command_error(failure)?.code === "DELETION_PREVIEW_EXPIRED") set_preview(null);
        throw failure;
      }
    });
  };

  const start_retry = () =>
    run(async (current) => {
      const answer = await retry_call.mutateAsync();
      if (current()) handle_result(answer);
    });

  const cancel = () => {
    if (running()) return;
    forget();
    set_open(false);
    set_preview(null);
    set_error(null);
  };

  const request_open_change = (next: boolean) => {
    if (!next && !working && !result) cancel();
  };

  const counts = preview?.counts ?? {};
  const amount = (table: string) => format.number(counts[table] ?? 0);

  return (
    <>
      <Button type="button" variant="destructive" onClick={() => void start_preview()}>
        {t(`deletion.title.${target.kind}`)}
      </Button>
      <StepDialog open={open} onOpenChange={request_open_change} busy={working} title={t("deletion.confirmTitle")}>
        {preview && (
          <StepDialogDescription className="mt-2 text-sm text-muted-foreground">
            {t(`deletion.summary.${target.kind}`, {
              clients: amount("clients"),
              cases: amount("cases"),
              documents: amount("attachments"),
            })}
          </StepDialogDescription>
        )}
        {working && (preview || result) && (
          <p role="status" className="mt-3 text-sm">
            {t("deletion.working")}
          </p>
        )}
        {error && (
          <Alert variant="destructive" className="mt-4">
            {error_message_for(error.value, t("deletion.error"))}
          </Alert>
        )}
        {target.kind === "all" && preview && (
          <Field label={t("deletion.backupFirst")} hint={t("deletion.backupOutside")} className="mt-4">
            <Checkbox checked={backup_first} disabled={working} onChange={(e) => set_backup_first(e.target.checked)} />
          </Field>
        )}
        {result && (
          <Alert variant="destructive" className="mt-4">
            {t("deletion.fileFailure", { count: result.failedManagedFiles, entries: result.failedVaultEntries })}
          </Alert>
        )}
        <div className="mt-6 flex flex-wrap gap-2 sm:justify-start">
          {(preview || (working && !result)) && (
            <Button variant="destructive" disabled={!preview || working} onClick={start_commit}>
              {t("deletion.confirmDelete")}
            </Button>
          )}
          {!preview && !result && !working && (
            <Button onClick={() => void start_preview()}>{t("deletion.reviewAgain")}</Button>
          )}
          {result ? (
            <>
              <Button disabled={working} onClick={() => void start_retry()}>
                {t("deletion.retryFiles")}
              </Button>
              <Button variant="outline" disabled={working} onClick={finish}>
                {t("deletion.done")}
              </Button>
            </>
          ) : (
            <Button variant="outline" disabled={working} onClick={cancel}>
              {t("common.cancel")}
            </Button>
          )}
        </div>
      </StepDialog>
    </>
  );
}

export function PendingCleanupPanel() {
  const { t } = useTranslation();
  const { busy: running, failure, run } = useSingleFlight();
  const retry_call = useDeletionRetryCleanup();
  const [message, set_message] = useState<{ text: string; error: boolean } | null>(null);

  const retry = () =>
    run(async (current) => {
      set_message(null);
      const answer = await retry_call.mutateAsync();
      if (!current()) return;
      set_message(
        has_failures(answer)
          ? { text: t("deletion.fileFailure", { count: answer.failedManagedFiles, entries: answer.failedVaultEntries }), error: true }
          : { text: t("deletion.cleanupComplete"), error: false },
      );
    });
  const shown = failure ? { text: error_message_for(failure.value, t("deletion.error")), error: true } : message;

  return (
    <div className="flex flex-col gap-2">
      <p className="text-sm text-muted-foreground">{t("deletion.pendingHint")}</p>
      <Button variant="outline" className="self-start" disabled={running} onClick={() => void retry()}>
        {t("deletion.retryFiles")}
      </Button>
      {shown && <Alert variant={shown.error ? "destructive" : "default"}>{shown.text}</Alert>}
    </div>
  );
}
