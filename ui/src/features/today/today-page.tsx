// Today, the first screen after unlocking: the day's counts, the overdue
// tasks, today's hearings and tasks, the coming hearings and short registers
// of cases and clients.

import { useMemo, type ReactNode } from "react";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader, QuietStatus } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Button, button_variants } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Icon } from "@/components/ui/icon";
import { Checkbox } from "@/components/ui/input";
import { cn } from "@/lib/cn";
import type { CaseListItem, ClientListItem, HearingRecord, Id, TaskRecord } from "@/lib/commands/types";
import { days_between, today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { by_hearing_time, later_hearings, week_ahead } from "@/lib/schedule/calendar";
import { by_id } from "@/lib/records/by-id";
import { case_context_text, task_context_text, task_locked } from "@/lib/schedule/context";
import { useCompleteTask, useDashboardSummary } from "@/lib/schedule/hooks";
import { useCaseList } from "@/lib/records/cases";
import { useClientList } from "@/lib/records/clients";
import { DayRows, type DayRowProps } from "./day-rows";
import { WindowedList } from "./windowed-list";

const UPCOMING_SHOWN = 8;
const REGISTER_ROWS = 5;
// An office can have thousands of overdue tasks: the attention panel draws
// them in a scrolling box of rows of one height, only those in view.
const ATTENTION_ROW_PX = 64;
const ATTENTION_ROWS_SHOWN = 5.5;
// The day's hearings and tasks, before each row is drawn and measured: a
// hearing of three lines, a task of two.
const HEARING_ROW_PX = 72;
const TASK_ROW_PX = 52;
const hearing_row_estimate = () => HEARING_ROW_PX;
const task_row_estimate = () => TASK_ROW_PX;
const key_of = (record: { id: Id }) => record.id;

interface Lookups {
  cases: ReadonlyMap<Id, CaseListItem>;
  clients: ReadonlyMap<Id, ClientListItem>;
}

export function TodayPage() {
  const { t } = useTranslation();
  const today = today_iso();
  const summary = useDashboardSummary(today);
  // Archived clients too: a task of an archived client still names its client.
  const clients = useClientList({ includeArchived: true });
  const cases = useCaseList({ includeArchived: true });
  const queries = [summary, clients, cases];

  // One tree in every state, so the heading the window focused stays in place.
  let body: ReactNode;
  if (queries.some((query) => query.isPending && !query.isError)) {
    body = <QuietStatus>{t("dashboard.loading")}</QuietStatus>;
  } else if (queries.some((query) => query.isError) || !summary.data || !clients.data || !cases.data) {
    body = (
      <Alert variant="destructive" className="flex flex-wrap items-center justify-between gap-3">
          <span>{t("dashboard.loadError")}</span>
          <Button variant="secondary" size="sm" onClick={() => queries.forEach((query) => void query.refetch())}>
            {t("app.retry")}
          </Button>
      </Alert>
    );
  } else {
    body = <TodayContent today={today} summary={summary.data} cases={cases.data} clients={clients.data} />;
  }
  return (
    <section className="flex flex-col gap-6">
      <TodayHeader today={today} />
      {body}
    </section>
  );
}

function TodayContent({ today, summary, cases, clients }: { today: string; summary: NonNullable<ReturnType<typeof useDashboardSummary>["data"]>; cases: CaseListItem[]; clients: ClientListItem[] }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const complete = useCompleteTask();
  // Built again only when a list is answered anew (a write refetches it), not on every render.
  const lookups: Lookups = useMemo(() => ({ cases: by_id(cases), clients: by_id(clients) }), [cases, clients]);
  const later = useMemo(() => later_hearings(summary.upcomingHearings, today), [summary.upcomingHearings, today]);
  const ahead = useMemo(() => week_ahead(summary.upcomingHearings, today).length, [summary.upcomingHearings, today]);
  const hearings_today = useMemo(() => by_hearing_time(summary.todayHearings), [summary.todayHearings]);
  const on_complete = (task: TaskRecord) => {
    if (!complete.isPending) complete.mutate(task.id);
  };
  const task_row = (task: TaskRecord, meta?: string) => (
    <TaskRow task={task} lookups={lookups} meta={meta} overdue={meta !== undefined} busy={complete.isPending} onComplete={on_complete} />
  );

  return (
    <>
      <ul aria-label={t("dashboard.summary")} className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatTile to={`/calendar?date=${today}`} icon="calendar" count={summary.todayHearings.length} label={t("dashboard.stats.hearingsToday")} />
        <StatTile to="/tasks" icon="tasks" count={summary.todayTasks.length} label={t("dashboard.stats.tasksToday")} />
        <StatTile to="/tasks?view=OVERDUE" icon="clock" count={summary.overdueTasks.length} label={t("dashboard.stats.overdue")} danger={summary.overdueTasks.length > 0} />
        <StatTile to="/calendar" icon="cases" count={ahead} label={t("dashboard.stats.weekAhead")} />
      </ul>

      {summary.overdueTasks.length > 0 && (
        <Panel title={t("dashboard.attentionTitle")} link="/tasks?view=OVERDUE" linkText={t("dashboard.viewAll")} className="border-destructive/40">
          <WindowedList
            items={summary.overdueTasks}
            rowHeight={ATTENTION_ROW_PX}
            maxRows={ATTENTION_ROWS_SHOWN}
            keyOf={(task) => task.id}
            rowClassName={() => "is-overdue px-1 py-2"}
            renderRow={(task) => task_row(task, t("dashboard.overdueDays", { count: days_between(task.dueDate, today) }))}
          />
        </Panel>
      )}

      <div className="grid gap-6 lg:grid-cols-2">
        <Panel title={t("dashboard.todayEvents")} link={`/calendar?date=${today}`} linkText={t("dashboard.viewCalendar")}>
          {summary.todayHearings.length === 0 ? (
            <CompactEmpty icon="calendar" title={t("dashboard.noEvents")} hint={t("dashboard.noEventsHint")} />
          ) : (
            <DayRows items={hearings_today} keyOf={key_of} estimate={hearing_row_estimate} className="flex flex-col gap-3">
              {(hearing, row) => <TodayHearingRow key={hearing.id} hearing={hearing} lookups={lookups} row={row} />}
            </DayRows>
          )}
        </Panel>
        <Panel title={t("dashboard.todayTasks")} link="/tasks" linkText={t("dashboard.viewAll")}>
          {summary.todayTasks.length === 0 ? (
            <CompactEmpty icon="tasks" title={t("dashboard.noTasks")} hint={t("dashboard.noTasksHint")} />
          ) : (
            <DayRows items={summary.todayTasks} keyOf={key_of} estimate={task_row_estimate} className="flex flex-col gap-2">
              {(task, row) => (
                <li key={task.id} {...row}>
                  {task_row(task)}
                </li>
              )}
            </DayRows>
          )}
          {complete.isError && (
            <Alert variant="destructive" className="mt-3">
              {t("tasks.statusError")}
            </Alert>
          )}
        </Panel>
      </div>

      <Panel title={t("dashboard.upcomingHearings")} link="/calendar" linkText={t("dashboard.viewCalendar")}>
        {later.length === 0 ? (
          <CompactEmpty icon="calendar" title={t("dashboard.noUpcomingHearings")} />
        ) : (
          <ul className="flex flex-col gap-3">
            {later.slice(0, UPCOMING_SHOWN).map((hearing) => (
              <UpcomingHearingRow key={hearing.id} hearing={hearing} today={today} lookups={lookups} />
            ))}
          </ul>
        )}
      </Panel>

      <div className="grid gap-6 lg:grid-cols-2">
        <Panel title={t("dashboard.casesTitle")} link="/cases" linkText={t("dashboard.viewAll")}>
          <Register
            empty={t("cases.empty")}
            rows={cases.slice(0, REGISTER_ROWS).map((item) => ({ id: item.id, to: `/cases/${item.id}`, label: item.internalNumber, meta: format.list(item.clientNames) }))}
          />
        </Panel>
        <Panel title={t("dashboard.clientsTitle")} link="/clients" linkText={t("dashboard.viewAll")}>
          <Register
            empty={t("clients.empty")}
            rows={clients
              .filter((client) => client.archivedAt === null)
              .slice(0, REGISTER_ROWS)
              .map((client) => ({ id: client.id, to: `/clients/${client.id}`, label: client.fullName, meta: client.internalNumber }))}
          />
        </Panel>
      </div>
    </>
  );
}

/** The header shows at once, whatever the queries' state: the window moves the focus to its heading. */
function TodayHeader({ today }: { today: string }) {
  const { t } = useTranslation();
  const format = useFormatters();
  return (
    <PageHeader
      kicker={<time dateTime={today}>{format.dateLong(today)}</time>}
      title={t("dashboard.today")}
      description={t("dashboard.todayDescription")}
      actions={
        <>
          <Link to={`/calendar?create=hearing&date=${today}`} className={button_variants()}>
            {t("dashboard.addHearing")}
          </Link>
          <Link to={`/tasks?create=task&date=${today}`} className={button_variants({ variant: "secondary" })}>
            {t("dashboard.addTask")}
          </Link>
        </>
      }
    />
  );
}

function StatTile({ to, icon, count, label, danger = false }: { to: string; icon: string; count: number; label: string; danger?: boolean }) {
  const format = useFormatters();
  return (
    <li>
      <Link to={to} className={cn("flex items-center gap-3 rounded-xl border border-border bg-card p-4 hover:bg-accent", danger && "stat-danger border-destructive/50 text-destructive")} data-tone={danger ? "danger" : undefined}>
        <Icon name={icon} size={24} />
        <span className="flex flex-col">
          <span className="text-2xl font-bold">{format.number(count)}</span>
          <span className="text-sm">{label}</span>
        </span>
      </Link>
    </li>
  );
}

function Panel({ title, link, linkText, className, children }: { title: string; link: string; linkText: string; className?: string; children: ReactNode }) {
  return (
    <Card className={cn("flex flex-col gap-3", className)}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-bold">{title}</h2>
        <Link to={link} className={button_variants({ variant: "link", size: "sm" })}>
          {linkText}
        </Link>
      </div>
      {children}
    </Card>
  );
}

function CompactEmpty({ icon, title, hint }: { icon: string; title: string; hint?: string }) {
  return (
    <div className="flex items-center gap-3 text-muted-foreground">
      <Icon name={icon} size={24} />
      <div>
        <p className="font-semibold">{title}</p>
        {hint && <p className="text-sm">{hint}</p>}
      </div>
    </div>
  );
}

/** What a task's row shows, inside the row's list item. An overdue row keeps to one line of each kind, so all rows have one height. */
function TaskRow({ task, lookups, meta, overdue, busy, onComplete }: { task: TaskRecord; lookups: Lookups; meta?: string; overdue: boolean; busy: boolean; onComplete: (task: TaskRecord) => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex items-start gap-3">
      <Checkbox className="mt-1" checked={false} aria-label={t("tasks.completeAria", { title: task.title })} disabled={busy || task_locked(task, lookups.cases)} onChange={() => onComplete(task)} />
      <div className="min-w-0">
        <Link to={`/tasks?task=${task.id}`} className={cn("font-semibold hover:underline", overdue && "block truncate")}>
          {task.title}
        </Link>
        <p className={cn("text-sm text-muted-foreground", overdue && "truncate")}>
          {task_context_text(t, task, lookups.cases, lookups.clients)}
          {meta && <span className={cn("ms-2", overdue && "text-destructive")}>{meta}</span>}
        </p>
      </div>
    </div>
  );
}

function hearing_title(t: (key: string) => string, hearing: HearingRecord): string {
  return hearing.hearingType ?? t("dashboard.legalEvent");
}

function TodayHearingRow({ hearing, lookups, row }: { hearing: HearingRecord; lookups: Lookups; row: DayRowProps }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const decided = hearing.status === "COMPLETED";
  const place = [hearing.location, hearing.circuitName].filter(Boolean).join(" · ");
  return (
    <li {...row} className={cn("flex gap-3", decided && "is-decided")}>
      <span className="w-20 shrink-0 text-sm font-semibold">{hearing.hearingTime ? format.time(hearing.hearingTime) : t("dashboard.allDay")}</span>
      <div className="min-w-0 text-sm">
        <Link to={`/calendar?hearing=${hearing.id}`} className="font-semibold hover:underline">
          {hearing_title(t, hearing)}
        </Link>
        <p className="text-muted-foreground">{case_context_text(t, format.list, hearing, lookups.cases)}</p>
        {place && <p className="text-muted-foreground">{place}</p>}
        {decided ? (
          <p>
            {t("dashboard.decision")}: {hearing.decisionText ?? t("agenda.decisionRecorded")}
          </p>
        ) : (
          hearing.requiredDocuments && (
            <p>
              {t("dashboard.preparation")}: {hearing.requiredDocuments}
            </p>
          )
        )}
      </div>
    </li>
  );
}

function UpcomingHearingRow({ hearing, today, lookups }: { hearing: HearingRecord; today: string; lookups: Lookups }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const days = days_between(today, hearing.hearingDate);
  return (
    <li className="flex gap-3 text-sm">
      <div className="w-36 shrink-0">
        <p className="font-semibold">{format.dateCompact(hearing.hearingDate)}</p>
        <p className="text-muted-foreground">{days === 1 ? t("dashboard.tomorrow") : t("dashboard.inDays", { count: days })}</p>
      </div>
      <div className="min-w-0">
        <Link to={`/calendar?hearing=${hearing.id}`} className="font-semibold hover:underline">
          {hearing_title(t, hearing)}
          {hearing.hearingTime && ` · ${format.time(hearing.hearingTime)}`}
        </Link>
        <p className="text-muted-foreground">
          {case_context_text(t, format.list, hearing, lookups.cases)}
          {hearing.location && ` · ${hearing.location}`}
        </p>
      </div>
    </li>
  );
}

function Register({ rows, empty }: { rows: Array<{ id: Id; to: string; label: string; meta: string }>; empty: string }) {
  if (rows.length === 0) return <p className="text-sm text-muted-foreground">{empty}</p>;
  return (
    <ul className="flex flex-col gap-2">
      {rows.map((row) => (
        <li key={row.id} className="flex flex-wrap items-baseline justify-between gap-2 text-sm">
          <Link to={row.to} className="font-semibold hover:underline">
            {row.label}
          </Link>
          <span className="text-muted-foreground">{row.meta}</span>
        </li>
      ))}
    </ul>
  );
}
