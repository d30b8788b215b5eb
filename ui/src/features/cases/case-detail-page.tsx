// The case file at "/cases/:id": the case with its parties, hearings and
// tasks, archived and restored from its header, its hearings, decisions and
// tasks added and edited in their own dialogs. An archived case is read-only
// here. The documents, the account, the export and the permanent deletion
// show their frames until those parts of the application are built.

import { useMemo, useState, type ReactNode } from "react";
import { useParams } from "react-router";
import { useTranslation } from "react-i18next";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { FormDialog } from "@/components/form-dialog";
import { Fact, RecordHeader, SectionLoader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/input";
import { Tab, Tabs, TabsList, TabsPanel } from "@/components/ui/tabs";
import { cn } from "@/lib/cn";
import type { CaseDetail, HearingRecord, Id, TaskRecord } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { error_message_or_fallback } from "@/lib/commands/errors";
import { CaseStatusBadge, OfficialReference, useArchiveCase, useCase, useCaseList, useRestoreCase, useUpdateCase } from "@/lib/records/cases";
import { useClientList } from "@/lib/records/clients";
import { useCompleteTask, useHearingList, useReopenTask, useTaskList } from "@/lib/schedule/hooks";
import { DecisionDialog, HearingDialog, TaskDialog, type HearingDialogState, type TaskDialogState } from "@/lib/schedule/schedule-dialogs";
import { CaseEditForm } from "./case-form";
import { CaseClientsPanel, OpponentsPanel } from "./case-parties";

const TABS = ["summary", "relationships", "hearings", "tasks", "attachments", "account"] as const;
type CaseTab = (typeof TABS)[number];

const moment = (hearing: HearingRecord) => `${hearing.hearingDate}${hearing.hearingTime ?? ""}`;

/** Newest first, by date then time. */
export function hearings_newest_first(hearings: readonly HearingRecord[]): HearingRecord[] {
  return [...hearings].sort((a, b) => (moment(a) < moment(b) ? 1 : moment(a) > moment(b) ? -1 : 0));
}

/** The first scheduled hearing by date and time; it may lie in the past. */
export function next_hearing(hearings: readonly HearingRecord[]): HearingRecord | undefined {
  return [...hearings].filter((h) => h.status === "SCHEDULED").sort((a, b) => (moment(a) < moment(b) ? -1 : moment(a) > moment(b) ? 1 : 0))[0];
}

/** Open tasks first, then by due date. */
export function tasks_in_display_order(tasks: readonly TaskRecord[]): TaskRecord[] {
  return [...tasks].sort((a, b) => Number(a.completed) - Number(b.completed) || (a.dueDate < b.dueDate ? -1 : a.dueDate > b.dueDate ? 1 : 0));
}

/** What other parts of the application show on a case's file (handed in by the routes). */
export type CaseSlots = {
  account?: (caseId: Id, archived: boolean) => ReactNode;
  attachments?: (caseId: Id, archived: boolean) => ReactNode;
  exportAction?: (caseId: Id) => ReactNode;
  deletion?: (caseId: Id) => ReactNode;
};

export function CaseDetailPage({ slots = {} }: { slots?: CaseSlots }) {
  const { id = "" } = useParams();
  const { t } = useTranslation();
  const detail = useCase(id);
  if (detail.isPending && !detail.isError) {
    return (
      <p role="status" className="text-sm text-muted-foreground">
        {t("records.loading")}
      </p>
    );
  }
  if (detail.isError || !detail.data) {
    const missing = (detail.error as { code?: string } | null)?.code === "CASE_NOT_FOUND";
    return (
      <Alert variant="destructive" className="flex flex-wrap items-center justify-between gap-3">
        <span>{missing ? t("cases.detail.notFound") : t("records.loadError")}</span>
        {!missing && (
          <Button variant="outline" size="sm" onClick={() => void detail.refetch()}>
            {t("app.retry")}
          </Button>
        )}
      </Alert>
    );
  }
  return <CaseFile key={id} detail={detail.data} slots={slots} />;
}

function CaseFile({ detail, slots }: { detail: CaseDetail; slots: CaseSlots }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const id = detail.id;
  const archived = detail.archivedAt !== null;
  const today = today_iso();
  const hearings = useHearingList({ caseId: id });
  const tasks = useTaskList({ view: "ALL", referenceDate: "9999-12-31", caseId: id });
  const cases = useCaseList({});
  const clients = useClientList({});
  const archive = useArchiveCase();
  const restore = useRestoreCase();
  const complete = useCompleteTask();
  const reopen = useReopenTask();
  const update = useUpdateCase();
  const [editing, set_editing] = useState(false);
  const [saved, set_saved] = useState(false);
  const [tab, set_tab] = useState<CaseTab>("summary");
  const [asking_archive, set_asking_archive] = useState(false);
  const [hearing_dialog, set_hearing_dialog] = useState<HearingDialogState>(null);
  const [deciding, set_deciding] = useState<HearingRecord | null>(null);
  const [task_dialog, set_task_dialog] = useState<TaskDialogState>(null);

  const newest = useMemo(() => hearings_newest_first(hearings.data ?? []), [hearings.data]);
  const next = useMemo(() => next_hearing(hearings.data ?? []), [hearings.data]);
  const latest_decision = newest.find((hearing) => hearing.decisionText);
  const ordered_tasks = useMemo(() => tasks_in_display_order(tasks.data ?? []), [tasks.data]);
  const open_tasks = (tasks.data ?? []).filter((task) => !task.completed).length;
  const toggling = complete.isPending || reopen.isPending;
  const toggle = (task: TaskRecord) => {
    if (toggling || archived) return;
    complete.reset();
    reopen.reset();
    if (task.completed) reopen.mutate(task.id);
    else complete.mutate(task.id);
  };

  const meta = [
    detail.officialNumber ? <OfficialReference key="ref" number={detail.officialNumber} year={detail.officialYear} judicialYear={detail.judicialYear} /> : t("cases.detail.noOfficialNumber"),
    detail.courtName,
    detail.clients.length > 0 ? format.list(detail.clients.map((entry) => entry.fullName)) : null,
  ].filter(Boolean);

  return (
    <section className="flex flex-col gap-4">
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
              <Button
                variant="outline"
                onClick={() => {
                  update.reset();
                  set_saved(false);
                  set_editing(true);
                }}
              >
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
            <Button
              variant="outline"
              onClick={() => {
                archive.reset();
                set_asking_archive(true);
              }}
            >
              {t("records.archive")}
            </Button>
            )}
          </>
        }
      />
      {saved && (
        <p role="status" className="text-sm text-muted-foreground">
          {t("records.saved")}
        </p>
      )}
      {archived && <Alert>{t("cases.detail.archivedNotice")}</Alert>}
      {restore.isError && <Alert variant="destructive">{t("records.statusChangeError")}</Alert>}

      <Tabs value={tab} onValueChange={(value) => set_tab(value as CaseTab)}>
        <TabsList aria-label={t("cases.detail.sectionsLabel")} variant="line" className="mb-4 flex-wrap">
          {TABS.map((value) => (
            <Tab key={value} value={value}>
              {t(`cases.detail.tabs.${value}`)}
            </Tab>
          ))}
        </TabsList>

        <TabsPanel value="summary" className="grid gap-4 lg:grid-cols-2">
          <Card className="flex flex-col gap-3 lg:col-span-2">
            <h2 className="text-lg font-bold">{t("cases.detail.dataTitle")}</h2>
            <dl className="grid gap-3 sm:grid-cols-2">
              <Fact label={t("cases.fields.caseNumber")} value={detail.internalNumber} />
              <Fact label={t("cases.fields.officialNumber")} value={detail.officialNumber && <OfficialReference number={detail.officialNumber} year={detail.officialYear} judicialYear={detail.judicialYear} />} />
              <Fact label={t("cases.fields.caseType")} value={detail.caseType} />
              <Fact label={t("cases.fields.litigationDegree")} value={detail.litigationDegree && t(`cases.degrees.${detail.litigationDegree}`)} />
              <Fact label={t("cases.fields.courtName")} value={detail.courtName} />
              <Fact label={t("cases.fields.circuitName")} value={detail.circuitName} />
              <Fact label={t("cases.fields.filedOn")} value={detail.filedOn && format.date(detail.filedOn)} />
              <Fact label={t("cases.fields.closedOn")} value={detail.closedOn && format.date(detail.closedOn)} />
              <Fact wide label={t("cases.fields.summary")} value={detail.subject && <span className="whitespace-pre-line">{detail.subject}</span>} />
              {detail.notes && <Fact wide label={t("cases.fields.notes")} value={<span className="whitespace-pre-line">{detail.notes}</span>} />}
            </dl>
          </Card>
          <Card className="flex flex-col gap-2">
            <h2 className="text-lg font-bold">{next && next.hearingDate < today ? t("cases.detail.awaitingDecision") : t("cases.detail.nextHearing")}</h2>
            {next ? (
              <>
                <p className="font-semibold">{format.dateLong(next.hearingDate)}</p>
                <p className="text-sm">
                  {next.hearingTime ? format.time(next.hearingTime) : t("dashboard.allDay")} · {[next.hearingType, next.location, next.circuitName].filter(Boolean).join(" · ") || t("agenda.hearing")}
                </p>
                {next.requiredDocuments && (
                  <p className="text-sm">
                    {t("dashboard.preparation")}: {next.requiredDocuments}
                  </p>
                )}
                {!archived && (
                  <div className="flex flex-wrap gap-2">
                    {next.hearingDate <= today && (
                      <Button size="sm" onClick={() => set_deciding(next)}>
                        {t("agenda.recordDecision")}
                      </Button>
                    )}
                    <Button size="sm" variant="outline" onClick={() => set_hearing_dialog({ hearing: next })}>
                      {t("agenda.editHearing")}
                    </Button>
                  </div>
                )}
              </>
            ) : (
              <>
                <p className="text-sm text-muted-foreground">{t("cases.detail.noNextHearing")}</p>
                {!archived && (
                  <Button size="sm" className="self-start" disabled={!hearings.data} onClick={() => set_hearing_dialog({})}>
                    {t("agenda.add")}
                  </Button>
                )}
              </>
            )}
            {latest_decision && (
              <div className="mt-2 border-t border-border pt-2 text-sm">
                <p className="font-semibold">
                  {t("cases.detail.lastDecision")} · {format.date(latest_decision.hearingDate)}
                </p>
                <p className="whitespace-pre-line">{latest_decision.decisionText}</p>
              </div>
            )}
          </Card>
          <Card className="flex flex-col gap-3">
            <h2 className="text-lg font-bold">{t("cases.detail.accountTitle")}</h2>
            <dl>
              <Fact label={t("cases.detail.openTasks")} value={tasks.data ? format.number(open_tasks) : null} />
            </dl>
          </Card>
        </TabsPanel>

        <TabsPanel value="relationships" className="grid gap-4 lg:grid-cols-2">
          <CaseClientsPanel detail={detail} archived={archived} />
          <OpponentsPanel detail={detail} archived={archived} />
        </TabsPanel>

        <TabsPanel value="hearings">
          <TabCard
            title={t("cases.detail.tabs.hearings")}
            action={
              !archived && (
                <Button size="sm" disabled={!hearings.data} onClick={() => set_hearing_dialog({})}>
                  {t("agenda.add")}
                </Button>
              )
            }
          >
            <SectionLoader query={hearings} section={t("cases.detail.tabs.hearings")}>
              {() =>
                newest.length === 0 ? (
                  <p className="text-sm text-muted-foreground">{t("cases.detail.noHearings")}</p>
                ) : (
                  <ul className="flex flex-col divide-y divide-border">
                    {newest.map((hearing) => (
                      <li key={hearing.id} className="flex flex-wrap items-start justify-between gap-3 py-3 text-sm" data-hearing={hearing.id}>
                        <div className="min-w-0">
                          <p className="font-semibold">
                            {format.date(hearing.hearingDate)} · {hearing.hearingTime ? format.time(hearing.hearingTime) : format.weekday(new Date(`${hearing.hearingDate}T12:00:00`), "long")} · {hearing.hearingType ?? t("agenda.hearing")}{" "}
                            <Badge variant={hearing.status === "SCHEDULED" ? "secondary" : "outline"}>{t(`agenda.status.${hearing.status}`)}</Badge>
                          </p>
                          {(hearing.location || hearing.circuitName) && <p className="text-muted-foreground">{[hearing.location, hearing.circuitName].filter(Boolean).join(" · ")}</p>}
                          {hearing.decisionText && (
                            <p>
                              {t("agenda.fields.decisionText")}: {hearing.decisionText}
                            </p>
                          )}
                        </div>
                        {hearing.status === "SCHEDULED" && !archived && (
                          <div className="flex gap-2">
                            <Button size="sm" variant="outline" onClick={() => set_hearing_dialog({ hearing })}>
                              {t("agenda.editHearing")}
                            </Button>
                            <Button size="sm" onClick={() => set_deciding(hearing)}>
                              {t("agenda.recordDecision")}
                            </Button>
                          </div>
                        )}
                      </li>
                    ))}
                  </ul>
                )
              }
            </SectionLoader>
          </TabCard>
        </TabsPanel>

        <TabsPanel value="tasks">
          <TabCard
            title={t("cases.detail.tabs.tasks")}
            action={
              !archived && (
                <Button size="sm" disabled={!tasks.data} onClick={() => set_task_dialog({})}>
                  {t("tasks.add")}
                </Button>
              )
            }
          >
            <SectionLoader query={tasks} section={t("cases.detail.tabs.tasks")}>
              {() =>
                ordered_tasks.length === 0 ? (
                  <p className="text-sm text-muted-foreground">{t("cases.detail.noTasks")}</p>
                ) : (
                  <ul className="flex flex-col divide-y divide-border">
                    {ordered_tasks.map((task) => {
                      const overdue = !task.completed && task.dueDate < today;
                      return (
                        <li key={task.id} className={cn("flex flex-wrap items-center gap-3 py-3 text-sm", overdue && "is-overdue", task.completed && "is-done")}>
                          <Checkbox
                            checked={task.completed}
                            disabled={archived || toggling}
                            aria-label={task.completed ? t("tasks.reopenAria", { title: task.title }) : t("tasks.completeAria", { title: task.title })}
                            onChange={() => toggle(task)}
                          />
                          <Button variant="link" className={cn("h-auto p-0 font-semibold", task.completed && "line-through")} onClick={() => set_task_dialog({ task })}>
                            {task.title}
                          </Button>
                          <span className="text-muted-foreground">{format.date(task.dueDate)}</span>
                          {overdue && <Badge variant="destructive">{t("tasks.overdue")}</Badge>}
                          {task.completed && <Badge variant="outline">{t("tasks.completed")}</Badge>}
                        </li>
                      );
                    })}
                  </ul>
                )
              }
            </SectionLoader>
            {(complete.isError || reopen.isError) && task_dialog === null && <Alert variant="destructive">{t("tasks.statusError")}</Alert>}
          </TabCard>
        </TabsPanel>

        <TabsPanel value="attachments">
          {slots.attachments?.(id, archived)}
        </TabsPanel>
        <TabsPanel value="account">{slots.account?.(id, archived)}</TabsPanel>
      </Tabs>

      <FormDialog open={editing} onOpenChange={set_editing} title={t("cases.detail.editTitle")}>
        {editing && (
          <div className="flex flex-col gap-4">
            <CaseEditForm
              detail={detail}
              busy={update.isPending}
              onCancel={() => set_editing(false)}
              onSubmit={async (values) => {
                // The clients stay as they are: only the case's own fields change here.
                const clients = detail.clients.map((entry) => ({
                  clientId: entry.clientId,
                  ...(entry.legalCapacity !== null && { legalCapacity: entry.legalCapacity }),
                  ...(entry.notes !== null && { notes: entry.notes }),
                }));
                await update.mutateAsync({ id, ...values, clients });
                set_editing(false);
                set_saved(true);
              }}
            />
            {update.isError && <Alert variant="destructive">{error_message_or_fallback(update.error, t("records.saveRetry"))}</Alert>}
          </div>
        )}
      </FormDialog>
      <ConfirmDeleteDialog
        target={asking_archive ? id : null}
        onClose={() => set_asking_archive(false)}
        write={archive}
        title={t("cases.detail.archiveTitle")}
        description={t("cases.detail.archiveDescription")}
        failure={t("records.archiveError")}
        destructive={false}
      />
      <HearingDialog state={hearing_dialog} initialCaseId={id} initialDate={today} onClose={() => set_hearing_dialog(null)} />
      <DecisionDialog hearing={deciding} onClose={() => set_deciding(null)} />
      <TaskDialog
        state={task_dialog}
        cases={cases.data ?? []}
        clients={clients.data ?? []}
        loading={cases.isPending || clients.isPending}
        initialCaseId={id as Id}
        initialDate={today}
        onClose={() => set_task_dialog(null)}
      />
    </section>
  );
}

function TabCard({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <Card className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-bold">{title}</h2>
        {action}
      </div>
      {children}
    </Card>
  );
}
