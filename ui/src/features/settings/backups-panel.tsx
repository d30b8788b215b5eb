import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { FormDialog } from "@/components/form-dialog";
import { RestoreFlow } from "@/components/restore-flow";
import { useClickGuard } from "@/components/use-click-guard";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Icon } from "@/components/ui/icon";
import { error_message_for, is_cancelled } from "@/lib/commands/errors";
import { RESTORE_ACTIONS } from "@/lib/commands/restored";
import { useFormatters } from "@/lib/format/format-context";
import {
  backup_age,
  useCreateBackup,
  useLatestSuccessfulBackup,
  useRevealBackup,
  useSaveBackupCopy,
} from "./api/backups";
import { StatusLine } from "./section";

type FlowMode = "check" | "restore" | null;

/**
 * The backups tab's panel: the latest backup, making one, checking and
 * restoring one, and its copy elsewhere. `exportAll` draws the card of the
 * unencrypted export of every record (another area's), blocked while the
 * panel is busy.
 */
export function BackupsPanel({ exportAll }: { exportAll?: (disabled: boolean) => ReactNode } = {}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const [mounted_at] = useState(() => Date.now());
  const latest = useLatestSuccessfulBackup();
  const create = useCreateBackup();
  const save_copy = useSaveBackupCopy();
  const reveal = useRevealBackup();
  const guard = useClickGuard();
  const [flow, set_flow] = useState<FlowMode>(null);

  const summary = latest.isError ? null : (latest.data ?? null);
  const loading = latest.isPending && !latest.isError;
  const { days, stale } = backup_age(summary?.completedAt, mounted_at);
  const busy = create.isPending || save_copy.isPending || reveal.isPending || flow !== null;
  const has_backup = summary !== null || create.isSuccess;
  const run = (mutation: { mutateAsync: () => Promise<unknown> }) =>
    guard((release) => mutation.mutateAsync().finally(release));
  const shown_error = (error: unknown) =>
    error && !is_cancelled(error) ? (
      <Alert variant="destructive">{error_message_for(error, t("app.defaultError"))}</Alert>
    ) : null;

  return (
    <div className="backup-settings flex flex-col gap-4">
      <section className={`panel backup-status flex items-start gap-3 rounded-xl border border-border p-4${stale ? " is-stale" : ""}`}>
        <Icon name={stale ? "clock" : "check"} className={stale ? "text-amber-600" : "text-primary"} />
        <div className="flex flex-col gap-1">
          <h3 className="font-semibold">{t("backups.latestTitle")}</h3>
          {loading ? (
            <div role="progressbar" aria-label={t("backups.loadingLatest")} className="h-4 w-48 animate-pulse rounded bg-muted" />
          ) : summary ? (
            <p className="text-sm">
              {t("backups.latestCompleted", { date: format.dateTime(summary.completedAt) })}
              {summary.archiveSizeBytes !== null && (
                <>
                  {" · "}
                  {t("backups.latestSize", { size: format.bytes(summary.archiveSizeBytes) })}
                </>
              )}
            </p>
          ) : (
            <p className="text-sm">{t("backups.none")}</p>
          )}
          {!loading && stale && (
            <p className="text-sm text-muted-foreground">
              {summary ? t("backups.staleAdvice", { count: days }) : t("backups.firstAdvice")}
            </p>
          )}
        </div>
      </section>

      <BackupAction title={t("backups.createTitle")} hint={t("backups.createHint")}>
        <div>
          <Button disabled={busy} onClick={() => run(create)}>
            <Icon name={create.isPending ? "loader" : "backup"} className={create.isPending ? "animate-spin" : undefined} />
            {create.isPending ? t("backups.creating") : t("backups.createNow")}
          </Button>
        </div>
        {create.isSuccess && (
          <>
            <StatusLine>{t("backups.createSuccess")}</StatusLine>
            <p className="text-sm text-muted-foreground">
              <bdi dir="ltr">{create.data}</bdi>
            </p>
          </>
        )}
        {create.isError && <Alert variant="destructive">{error_message_for(create.error, t("app.defaultError"))}</Alert>}
      </BackupAction>

      <BackupAction title={t("backups.validateTitle")} hint={t("backups.validateHint")}>
        <div>
          <Button variant="outline" disabled={busy} onClick={() => set_flow("check")}>
            <Icon name="check" />
            {t("backups.validate")}
          </Button>
        </div>
      </BackupAction>

      <BackupAction title={t("backups.restoreTitle")} hint={t("backups.restoreHint")} danger>
        <div>
          <Button variant="outline" className="danger-outline border-destructive/60 text-destructive" disabled={busy} onClick={() => set_flow("restore")}>
            <Icon name="backup" />
            {t("backups.restore")}
          </Button>
        </div>
      </BackupAction>

      <aside className="security-note backup-offsite flex items-start gap-3 rounded-xl border border-border bg-muted/50 p-4 text-sm">
        <Icon name="shield" className="mt-0.5 text-primary" />
        <p>{t("backups.offsiteAdvice")}</p>
      </aside>

      {has_backup && (
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" disabled={busy} onClick={() => run(save_copy)}>
            <Icon name="save" />
            {t("backups.saveCopy")}
          </Button>
          <Button variant="outline" disabled={busy} onClick={() => run(reveal)}>
            <Icon name="folder" />
            {t("backups.reveal")}
          </Button>
        </div>
      )}
      {save_copy.isSuccess && <StatusLine>{t("backups.saveCopySuccess", { name: save_copy.data })}</StatusLine>}
      {shown_error(save_copy.error)}
      {shown_error(reveal.error)}

      {exportAll?.(busy)}

      <FormDialog
        open={flow !== null}
        onOpenChange={(open) => {
          if (!open) set_flow(null);
        }}
        title={t(flow === "check" ? "backups.validateTitle" : "backups.restoreTitle")}
      >
        {flow !== null && (
          <RestoreFlow
            key={flow}
            actions={RESTORE_ACTIONS}
            replacesWorkspace
            useActiveKey
            validateOnly={flow === "check"}
            onRestored={() => set_flow(null)}
            onCancel={() => set_flow(null)}
          />
        )}
      </FormDialog>
    </div>
  );
}

/** One thing to do with the backups: its title, what it does, its button and what it answered. */
function BackupAction({ title, hint, danger = false, children }: { title: string; hint: string; danger?: boolean; children: ReactNode }) {
  return (
    <section
      className={
        danger
          ? "panel backup-action backup-danger flex flex-col gap-2 rounded-xl border border-destructive/40 p-4"
          : "panel backup-action flex flex-col gap-2 rounded-xl border border-border p-4"
      }
    >
      <h3 className="font-semibold">{title}</h3>
      <p className="text-sm text-muted-foreground">{hint}</p>
      {children}
    </section>
  );
}
