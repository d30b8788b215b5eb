// The agenda at "/calendar": every hearing and task by day in a month, week
// or list view, the selected day's details, and from there adding, editing,
// deciding and deleting hearings. The month and week views load only the
// hearings of the days they draw, so a large office's agenda stays quick; the
// day map is built once for each answer, not on every render.

import { memo, useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Link, useSearchParams } from "react-router";
import { useTranslation } from "react-i18next";
import { CodeTabs } from "@/components/code-lists";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { PageHeader, QuietStatus } from "@/components/page";
import { DecisionDialog, HearingDialog, type HearingDialogState } from "@/lib/schedule/schedule-dialogs";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Icon } from "@/components/ui/icon";
import { Tabs, TabsList } from "@/components/ui/tabs";
import { cn } from "@/lib/cn";
import type { CaseListItem, HearingRecord, Id, TaskRecord } from "@/lib/commands/types";
import { add_days, date_of_iso, is_real_date, today_iso } from "@/lib/format/dates";
import { useFormatContext, useFormatters } from "@/lib/format/format-context";
import {
  DayMap,
  by_hearing_time,
  day_counts,
  day_line_source,
  day_map_of,
  days_in_order,
  days_on_or_after,
  earlier_days,
  hearing_days_of,
  joined_at,
  month_grid,
  period_range,
  step_period,
  task_days_of,
  week_days,
  type AgendaView,
  type DayCounts,
  type DayEntry,
} from "@/lib/schedule/calendar";
import { by_id } from "@/lib/records/by-id";
import { shared_case_context_text } from "@/lib/schedule/context";
import { hearing_list_query, useDeleteHearing, useHearing, useHearingDates, useHearingList, useTaskList } from "@/lib/schedule/hooks";
import { useCaseList } from "@/lib/records/cases";
import { RecordsLoadError } from "@/lib/schedule/load-error";
import { useCreateParam } from "@/lib/use-create-param";
import { useMeasuredRows } from "@/lib/use-measured-rows";

const VIEWS: readonly AgendaView[] = ["month", "week", "list"];
// A week's days are few, and a busy one is as tall as the window: one drawn
// beyond each edge of the view (with those within the usual margin) is what
// Tab and a scroll need, where the list view's four drew nearly the whole week.
const WEEK_OVERSCAN = 1;

function date_param(params: URLSearchParams): string | undefined {
  const date = params.get("date");
  return date && is_real_date(date) ? date : undefined;
}

export function AgendaPage() {
  const { t } = useTranslation();
  const { weekStartsOn: week_start, direction } = useFormatContext();
  const [params] = useSearchParams();
  const today = today_iso();
  const [view, set_view] = useState<AgendaView>("month");
  const [cursor, set_cursor] = useState(today);
  const [selected, set_selected] = useState(() => date_param(params) ?? today);
  const [hearing_dialog, set_hearing_dialog] = useState<HearingDialogState>(null);
  const [deciding, set_deciding] = useState<HearingRecord | null>(null);
  const [to_delete, set_to_delete] = useState<HearingRecord | null>(null);
  const [handled_hearing, set_handled_hearing] = useState<string | null>(null);
  const [dismissed, set_dismissed] = useState<string | null>(null);

  const range = period_range(view, cursor, week_start);
  // The same list of the week's days while the week is the same: the week
  // view keeps its days' measured heights and drawn rows by it.
  const week = useMemo(() => week_days(cursor, week_start), [cursor, week_start]);
  // The list view reads the hearings of today and the days after it. Of the
  // earlier days, hidden until the lawyer shows them, it reads only the dates
  // to count them: they are most of a busy office's hearings.
  const list_view = view === "list";
  const from = range?.fromDate ?? today;
  const to = range?.toDate;
  // A period whose answer is held is drawn from it at once and read again
  // after its frame (below).
  const hearings = useHearingList(to ? { fromDate: from, toDate: to } : { fromDate: from }, { keepPrevious: true, heldIsFresh: true });
  const earlier_dates = useHearingDates({ toDate: add_days(today, -1) }, { enabled: list_view });
  // The same query as the tasks screen's "All" view, so the two share one
  // answer. Held, it is drawn without being read again: it holds only the
  // tasks' own columns, and every write that changes a task (a task's own
  // writes, a permanent deletion, a restore, which empties the cache) marks
  // it stale, so it is read again when it is. Read again at every opening, a
  // very large office's tasks held the window for seconds.
  const tasks = useTaskList({ view: "ALL", referenceDate: today }, { heldIsFresh: true });
  // The cases give the hearings their numbers and clients. A list already held
  // (Today reads the same one) is drawn as it is: every write that changes a
  // case's number or its clients' names marks it stale, and the agenda shows
  // no case's next hearing, which follows the hearings. Read again at every
  // opening, its answer (13.6 M characters at ten times an office) landed
  // with the opening's own.
  const cases = useCaseList({ includeArchived: true }, { heldIsFresh: true });
  const remove = useDeleteHearing();
  const case_map = by_id(cases.data);
  // Every task is grouped by day once per answer of the task list; a step to
  // another period groups only that period's hearings, once for each answer,
  // so a step back to a period already seen finds its days made.
  const task_days = task_days_of(tasks.data);
  const hearing_days = hearing_days_of(hearings.data);
  const day_map = day_map_of(hearing_days, task_days);

  // The day panel reads its own day's hearings: the selected day may lie
  // outside the period drawn (a "date" parameter, or a step away from it).
  // Until that answer comes, the period's hearings of the day stand in.
  const day_hearings = useHearingList({ fromDate: selected, toDate: selected });
  const in_period = selected >= from && (!to || selected <= to);
  const stand_in = in_period && !hearings.isPlaceholderData ? hearing_days.get(selected) : undefined;
  const panel_hearings = day_hearings.data ?? stand_in;
  const panel_tasks = task_days.get(selected);
  const panel_entry = useMemo(
    () => (panel_hearings?.length || panel_tasks?.length ? { hearings: panel_hearings ?? [], tasks: panel_tasks ?? [] } : undefined),
    [panel_hearings, panel_tasks],
  );
  const panel_loading = !panel_hearings && day_hearings.isPending && !day_hearings.isError;

  // The period shown, when drawn from an answer already held, is read again,
  // and the periods either side are fetched ahead so that a step shows at
  // once. Both are asked for once the step's frame is drawn: an answer
  // coming meanwhile held that frame back. A period either side whose answer
  // is held and not marked stale by a write is not asked for again (the
  // period just left, read when it was shown).
  const client = useQueryClient();
  useEffect(() => {
    const shown = to ? { fromDate: from, toDate: to } : { fromDate: from };
    const held = client.getQueryState(hearing_list_query(shown).queryKey);
    const read_again = held?.data !== undefined && held.fetchStatus === "idle";
    const after_frame = () => {
      if (read_again) void client.prefetchQuery(hearing_list_query(shown));
      if (view === "list") return;
      for (const direction of [-1, 1] as const) {
        const neighbour = period_range(view, step_period(view, cursor, direction), week_start);
        if (neighbour) void client.prefetchQuery({ ...hearing_list_query(neighbour), staleTime: Infinity });
      }
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(after_frame, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [client, view, cursor, week_start, from, to]);

  const move_to = (day: string) => {
    set_selected(day);
    set_cursor(day);
  };

  // "create=hearing" opens the new-hearing dialog once per appearance, on "date" when given.
  useCreateParam("hearing", (address) => {
    const day = date_param(address);
    if (day) move_to(day);
    set_hearing_dialog({});
  });

  // "hearing=<id>" is read on its own (it may lie outside the period shown),
  // selects its day and opens a scheduled one for editing, once per id.
  const hearing_param = params.get("hearing");
  const named = useHearing(hearing_param);
  if (hearing_param && named.data && named.data.id === hearing_param && handled_hearing !== hearing_param) {
    set_handled_hearing(hearing_param);
    move_to(named.data.hearingDate);
    if (named.data.status === "SCHEDULED") set_hearing_dialog({ hearing: named.data });
  }
  const unavailable = Boolean(hearing_param && named.isError && dismissed !== hearing_param);

  // The same handlers on every render, so the day panel is drawn again only when its day or entries change.
  const reset_remove = remove.reset;
  const panel_actions = useMemo(
    () => ({
      onDismiss: () => set_dismissed(hearing_param),
      onAdd: () => set_hearing_dialog({}),
      onEdit: (hearing: HearingRecord) => set_hearing_dialog({ hearing }),
      onDecide: set_deciding,
      onDelete: (hearing: HearingRecord) => {
        reset_remove();
        set_to_delete(hearing);
      },
    }),
    [hearing_param, reset_remove],
  );

  const panel = useRef<HTMLDivElement | null>(null);
  const choose_day = (day: string) => {
    set_selected(day);
    const element = panel.current;
    const before = element?.previousElementSibling;
    // Laid out below the calendar in a narrow window: bring it into view.
    if (element && before && element.getBoundingClientRect().top >= before.getBoundingClientRect().bottom) {
      element.scrollIntoView({ behavior: "smooth", block: "start" });
    }
  };

  const header = (
    <PageHeader kicker={t("agenda.kicker")} title={t("agenda.title")} description={t("agenda.description")} actions={<Button onClick={() => set_hearing_dialog({})}>{t("agenda.add")}</Button>} />
  );
  if ((hearings.isPending && !hearings.isError) || (tasks.isPending && !tasks.isError)) {
    return (
      <section>
        {header}
        <QuietStatus>{t("agenda.loading")}</QuietStatus>
      </section>
    );
  }
  if (hearings.isError || tasks.isError || (list_view && earlier_dates.isError)) {
    return (
      <section>
        {header}
        <Alert variant="destructive">{t("agenda.loadError")}</Alert>
      </section>
    );
  }

  return (
    <section className="flex flex-col gap-4">
      {header}
      {cases.isError && <RecordsLoadError section={t("cases.title")} onRetry={() => void cases.refetch()} />}
      <Toolbar
        view={view}
        cursor={cursor}
        rtl={direction === "rtl"}
        onView={set_view}
        onStep={(step) => set_cursor((current) => step_period(view, current, step))}
        onToday={() => move_to(today_iso())}
      />
      <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_20rem]">
        <div className="min-w-0" data-agenda-period={view} aria-busy={hearings.isPlaceholderData || (list_view && earlier_dates.isPending) || undefined}>
          {view === "month" && <MonthGrid cursor={cursor} selected={selected} today={today} weekStart={week_start} dayMap={day_map} rtl={direction === "rtl"} onSelect={choose_day} onMove={move_to} />}
          {view === "week" && <AgendaDays days={week} label="compact" overscan={WEEK_OVERSCAN} selected={selected} today={today} dayMap={day_map} cases={case_map} onSelect={choose_day} />}
          {view === "list" && <AgendaList selected={selected} today={today} hearingDays={hearing_days} taskDays={task_days} earlierDates={earlier_dates.data} cases={case_map} onSelect={choose_day} />}
        </div>
        <div ref={panel}>
          <DayPanel day={selected} entry={panel_entry} loading={panel_loading} cases={case_map} unavailable={unavailable} {...panel_actions} />
        </div>
      </div>

      <HearingDialog state={hearing_dialog} initialCaseId={params.get("case") ?? undefined} initialDate={selected} onClose={() => set_hearing_dialog(null)} />
      <DecisionDialog hearing={deciding} onClose={() => set_deciding(null)} />
      <ConfirmDeleteDialog
        target={to_delete}
        onClose={() => set_to_delete(null)}
        write={remove}
        title={t("agenda.deleteHearing")}
        description={t("agenda.deleteDescription")}
        confirmLabel={t("agenda.confirmDelete")}
        failure={t("agenda.deleteError")}
      />
    </section>
  );
}

function Toolbar({ view, cursor, rtl, onView, onStep, onToday }: { view: AgendaView; cursor: string; rtl: boolean; onView: (view: AgendaView) => void; onStep: (step: 1 | -1) => void; onToday: () => void }) {
  const { t } = useTranslation();
  const format = useFormatters();
  return (
    <div className="flex flex-wrap items-center justify-between gap-3">
      <div className="flex items-center gap-2">
        <Button variant="outline" size="icon" aria-label={t("agenda.previousPeriod")} onClick={() => onStep(-1)}>
          <Icon name={rtl ? "chevron-right" : "chevron-left"} size={18} />
        </Button>
        <h2 aria-live="polite" className="min-w-40 text-center text-lg font-bold">
          {format.monthYear(date_of_iso(cursor) ?? new Date())}
        </h2>
        <Button variant="outline" size="icon" aria-label={t("agenda.nextPeriod")} onClick={() => onStep(1)}>
          <Icon name={rtl ? "chevron-left" : "chevron-right"} size={18} />
        </Button>
        <Button variant="ghost" onClick={onToday}>
          {t("agenda.goToday")}
        </Button>
      </div>
      <Tabs value={view} onValueChange={(value) => onView(value as AgendaView)}>
        <TabsList aria-label={t("agenda.viewLabel")}>
          <CodeTabs codes={VIEWS} texts="agenda.views" />
        </TabsList>
      </Tabs>
    </div>
  );
}

/** The day an arrow key leads to in the month grid: sideways by the text direction, up and down by weeks. */
export function grid_key_step(key: string, rtl: boolean): number | undefined {
  switch (key) {
    case "ArrowRight":
      return rtl ? -1 : 1;
    case "ArrowLeft":
      return rtl ? 1 : -1;
    case "ArrowDown":
      return 7;
    case "ArrowUp":
      return -7;
    default:
      return undefined;
  }
}

const cell_counts = new WeakMap<DayEntry, DayCounts>();
const NO_COUNTS = day_counts(undefined);

/** A month cell's counts, worked out once for each day's entry. */
function counts_of(entry: DayEntry | undefined): DayCounts {
  if (!entry) return NO_COUNTS;
  let counts = cell_counts.get(entry);
  if (!counts) {
    counts = day_counts(entry);
    cell_counts.set(entry, counts);
  }
  return counts;
}

function MonthGrid({ cursor, selected, today, weekStart, dayMap, rtl, onSelect, onMove }: {
  cursor: string;
  selected: string;
  today: string;
  weekStart: number;
  dayMap: DayMap;
  rtl: boolean;
  onSelect: (day: string) => void;
  onMove: (day: string) => void;
}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const days = month_grid(cursor, weekStart);
  const month = cursor.slice(0, 7);
  const focus_day = days.includes(selected) ? selected : `${month}-01`;
  const grid = useRef<HTMLDivElement | null>(null);
  const wants_focus = useRef<string | null>(null);

  // The day an arrow key moved to takes the focus once it is drawn. A render
  // may come before the grid shows that day's month (the address changes as a
  // transition, and an answer may land first): the wish is kept until then,
  // or the focus would be left on the day that is about to go, and so on the
  // page's body.
  useEffect(() => {
    const day = wants_focus.current;
    if (!day) return;
    const button = grid.current?.querySelector<HTMLButtonElement>(`[data-day="${day}"]`);
    if (!button) return;
    wants_focus.current = null;
    button.focus();
  });

  const on_key_down = (event: KeyboardEvent<HTMLButtonElement>, day: string) => {
    const step = grid_key_step(event.key, rtl);
    if (step === undefined) return;
    event.preventDefault();
    const next = add_days(day, step);
    wants_focus.current = next;
    if (days.includes(next) && next.slice(0, 7) === month) onSelect(next);
    else onMove(next);
  };

  return (
    <div ref={grid} role="grid" aria-label={format.monthYear(date_of_iso(cursor) ?? new Date())} className="overflow-hidden rounded-xl border border-border">
      <div role="row" className="grid grid-cols-7 bg-muted">
        {days.slice(0, 7).map((day) => (
          <span role="columnheader" key={day} className="px-1 py-2 text-center text-xs font-semibold text-muted-foreground">
            {format.weekday(date_of_iso(day) ?? new Date(), "short")}
          </span>
        ))}
      </div>
      {[0, 1, 2, 3, 4, 5].map((row) => (
        <div role="row" key={row} className="grid grid-cols-7">
          {days.slice(row * 7, row * 7 + 7).map((day) => {
            const counts = counts_of(dayMap.get(day));
            return (
              <div role="gridcell" key={day} aria-selected={day === selected} className="min-w-0 border-t border-border">
                <button
                  type="button"
                  data-day={day}
                  tabIndex={day === focus_day ? 0 : -1}
                  aria-current={day === today ? "date" : undefined}
                  className={cn(
                    "agenda-day flex h-24 w-full flex-col items-start gap-0.5 overflow-hidden p-1 text-start text-xs hover:bg-accent focus-visible:outline-2 focus-visible:outline-primary",
                    day.slice(0, 7) !== month && "is-outside bg-muted/40 text-muted-foreground",
                    day === selected && "is-selected bg-accent",
                    day === today && "is-today font-bold",
                  )}
                  onClick={() => onSelect(day)}
                  onKeyDown={(event) => on_key_down(event, day)}
                >
                  {/* The cell's short lines are for the eye; a screen reader hears the whole day once. */}
                  <span className="sr-only">{t("agenda.dayAria", { date: format.dateLong(day), hearings: counts.hearings, tasks: counts.open, completed: counts.completed })}</span>
                  <span aria-hidden="true" className={cn("text-sm", day === today && "rounded-full bg-primary px-1.5 text-primary-foreground")}>{Number(day.slice(8))}</span>
                  {counts.shownHearings.map((hearing) => (
                    <span key={hearing.id} aria-hidden="true" className="w-full truncate rounded bg-secondary px-1 text-secondary-foreground">
                      {hearing.hearingType ?? t("agenda.hearing")}
                    </span>
                  ))}
                  {counts.open > 0 && <span aria-hidden="true">{t("agenda.openTaskCount", { count: counts.open })}</span>}
                  {counts.completed > 0 && <span aria-hidden="true" className="text-muted-foreground">{t("agenda.completedTaskCount", { count: counts.completed })}</span>}
                  {counts.more && <span aria-hidden="true" className="text-primary">{t("agenda.moreEvents")}</span>}
                </button>
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

// A day of the week and list views names at most this many hearings and
// open tasks; "More…" says that the day panel holds the rest. A busy office's
// day stays whole under these numbers, while a week of a very large office's
// court days (over a hundred hearings each) drawn line by line took more than
// half a second to show.
export const DAY_LINES_HEARINGS = 30;
export const DAY_LINES_TASKS = 30;

function DayLines({ entry, cases }: { entry: DayEntry | undefined; cases: ReadonlyMap<Id, CaseListItem> }) {
  const { t } = useTranslation();
  const format = useFormatters();
  if (!entry || (entry.hearings.length === 0 && entry.tasks.length === 0)) return <span className="text-sm text-muted-foreground">{t("agenda.noEvents")}</span>;
  // Sorted and counted once for each day's entry, not on every render.
  const { hearings, open, completed } = day_line_source(entry);
  const more = hearings.length > DAY_LINES_HEARINGS || open.length > DAY_LINES_TASKS;
  return (
    <span className="flex flex-col gap-0.5 text-sm">
      {hearings.slice(0, DAY_LINES_HEARINGS).map((hearing) => (
        <span key={hearing.id}>
          {hearing.hearingTime ? format.time(hearing.hearingTime) : t("agenda.allDay")} {[shared_case_context_text(t, format.list, hearing, cases), hearing.location].filter(Boolean).join(" · ")}
          {hearing.status !== "SCHEDULED" && ` · ${t("agenda.decisionRecorded")}`}
        </span>
      ))}
      {open.slice(0, DAY_LINES_TASKS).map((task) => (
        <span key={task.id}>
          {t("agenda.task")}: {task.title}
        </span>
      ))}
      {more && <span className="text-primary">{t("agenda.moreEvents")}</span>}
      {completed > 0 && <span className="text-muted-foreground">{t("agenda.completedTaskCount", { count: completed })}</span>}
    </span>
  );
}

const line_counts = new WeakMap<DayEntry, number>();

/** How many lines `DayLines` draws for a day's entry, counted once for each entry. */
function day_line_count(entry: DayEntry | undefined): number {
  if (!entry) return 1;
  let count = line_counts.get(entry);
  if (count === undefined) {
    count = count_day_lines(entry);
    line_counts.set(entry, count);
  }
  return count;
}

function count_day_lines(entry: DayEntry): number {
  const hearings = entry.hearings.length;
  const tasks = entry.tasks;
  let open = 0;
  for (const task of tasks) if (!task.completed) open++;
  if (hearings === 0 && tasks.length === 0) return 1;
  const more = hearings > DAY_LINES_HEARINGS || open > DAY_LINES_TASKS ? 1 : 0;
  return Math.min(hearings, DAY_LINES_HEARINGS) + Math.min(open, DAY_LINES_TASKS) + more + (tasks.length > open ? 1 : 0);
}

function DayButton({ day, label, selected, today, onSelect, place, children }: {
  day: string;
  label: string;
  selected: boolean;
  today: boolean;
  onSelect: (day: string) => void;
  /** The day's place in a list drawn only where in view, the list's length, and the space of the days not drawn above it. */
  place: { index: number; count: number; space: number };
  children: ReactNode;
}) {
  return (
    <li
      data-row={place.index}
      aria-posinset={place.index + 1}
      aria-setsize={place.count}
      style={place.space > 0 ? { marginTop: place.space } : undefined}
    >
      <button
        type="button"
        data-day={day}
        aria-current={today ? "date" : undefined}
        aria-pressed={selected}
        className={cn("flex w-full flex-col items-start gap-1 rounded-lg border border-border p-3 text-start hover:bg-accent", selected && "is-selected bg-accent", today && "is-today border-primary")}
        onClick={() => onSelect(day)}
      >
        <span className="font-semibold">{label}</span>
        {children}
      </button>
    </li>
  );
}

// A day of the list view: its button's padding, border and date line, and
// each line of `DayLines` (a line that wraps is measured once drawn).
const LIST_DAY_PX = 54;
const LIST_LINE_PX = 22;

/**
 * The list view: today and the days after it from the hearings read for
 * them, and the earlier days, counted from their dates and every task, whose
 * hearings are read when the lawyer shows them.
 */
function AgendaList({ selected, today, hearingDays, taskDays, earlierDates, cases, onSelect }: {
  selected: string;
  today: string;
  hearingDays: ReadonlyMap<string, HearingRecord[]>;
  taskDays: ReadonlyMap<string, TaskRecord[]>;
  /** The days before today with a hearing, once read. */
  earlierDates: readonly string[] | undefined;
  cases: ReadonlyMap<Id, CaseListItem>;
  onSelect: (day: string) => void;
}) {
  const { t } = useTranslation();
  const [show_past, set_show_past] = useState(false);
  // Held, the earlier hearings are drawn without being read again, as every
  // task is: a hearing list holds only the hearings' own columns, and every
  // write that changes a hearing marks the hearing lists stale. Read again at
  // each showing, a busy office's years of hearings (13 M characters) held the
  // window for over a second after they were drawn.
  const earlier = useHearingList({ toDate: add_days(today, -1) }, { enabled: show_past, heldIsFresh: true });
  const earlier_hearings = show_past ? earlier.data : undefined;
  // Made once for each answer of each read (kept for as long as they are).
  const day_map = useMemo(
    () => day_map_of(earlier_hearings ? joined_at(hearing_days_of(earlier_hearings), hearingDays, today) : hearingDays, taskDays),
    [earlier_hearings, hearingDays, taskDays, today],
  );
  const coming = useMemo(() => days_on_or_after(days_in_order(day_map), today), [day_map, today]);
  const past = useMemo(() => (earlierDates ? earlier_days(earlierDates, taskDays, today).length : undefined), [earlierDates, taskDays, today]);
  const days = days_in_order(day_map);
  const shown = show_past && earlier_hearings ? days : coming;
  if (past === undefined && coming.length === 0) {
    return <QuietStatus>{t("agenda.loading")}</QuietStatus>;
  }
  if (!past && coming.length === 0) return <p className="text-sm text-muted-foreground">{t("agenda.empty")}</p>;
  return (
    <div className="flex flex-col gap-3" aria-busy={(show_past && earlier.isPending) || undefined}>
      {past !== undefined && past > 0 && (
        <Button variant="ghost" size="sm" className="self-start" onClick={() => set_show_past((value) => !value)}>
          {show_past ? t("agenda.hidePast") : t("agenda.showPast", { count: past })}
        </Button>
      )}
      {show_past && earlier.isError && <Alert variant="destructive">{t("agenda.loadError")}</Alert>}
      {shown.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("agenda.noUpcoming")}</p>
      ) : (
        <AgendaDays days={shown} label="long" selected={selected} today={today} dayMap={day_map} cases={cases} onSelect={onSelect} />
      )}
    </div>
  );
}

/**
 * The days of the week view (each of the week's seven), or of the list view
 * (every day with an entry, in date order), drawn only where in view: a large
 * office's agenda is years of days, and a busy office's week is seven days of
 * dozens of lines each, of which the window shows one or two; drawn whole, a
 * step of the week laid out every line of the seven.
 */
function AgendaDays({ days, label, overscan, selected, today, dayMap, cases, onSelect }: {
  days: string[];
  /** The day's date as the week view names it (without its year) or as the list view does. */
  label: "compact" | "long";
  /** The days drawn beyond each edge of the view at the least, when not the list's usual number. */
  overscan?: number;
  selected: string;
  today: string;
  dayMap: DayMap;
  cases: ReadonlyMap<Id, CaseListItem>;
  onSelect: (day: string) => void;
}) {
  const estimate = useCallback((index: number) => LIST_DAY_PX + LIST_LINE_PX * day_line_count(dayMap.get(days[index]!)), [days, dayMap]);
  const { rows, after, list } = useMeasuredRows<HTMLUListElement>(days, estimate, { overscan });
  return (
    <ul {...list} className="flex flex-col gap-2" style={{ paddingBottom: after }}>
      {rows.map(({ index, space }) => (
        <AgendaDay
          key={days[index]}
          day={days[index]!}
          index={index}
          count={days.length}
          space={space}
          selected={days[index] === selected}
          today={days[index] === today}
          label={label}
          entry={dayMap.get(days[index]!)}
          cases={cases}
          onSelect={onSelect}
        />
      ))}
    </ul>
  );
}

// Drawn again only when its day, place or entries change, so a scroll that
// brings other days in leaves the days already drawn as they are.
const AgendaDay = memo(function AgendaDay({ day, index, count, space, selected, today, label, entry, cases, onSelect }: {
  day: string;
  index: number;
  count: number;
  space: number;
  selected: boolean;
  today: boolean;
  label: "compact" | "long";
  entry: DayEntry | undefined;
  cases: ReadonlyMap<Id, CaseListItem>;
  onSelect: (day: string) => void;
}) {
  const format = useFormatters();
  return (
    <DayButton day={day} label={label === "long" ? format.dateLong(day) : format.dateCompact(day)} selected={selected} today={today} onSelect={onSelect} place={{ index, count, space }}>
      <DayLines entry={entry} cases={cases} />
    </DayButton>
  );
});

const DayPanel = memo(function DayPanel({ day, entry, loading, cases, unavailable, onDismiss, onAdd, onEdit, onDecide, onDelete }: {
  day: string;
  entry: DayEntry | undefined;
  /** The day's hearings are still being read. */
  loading: boolean;
  cases: ReadonlyMap<Id, CaseListItem>;
  unavailable: boolean;
  onDismiss: () => void;
  onAdd: () => void;
  onEdit: (hearing: HearingRecord) => void;
  onDecide: (hearing: HearingRecord) => void;
  onDelete: (hearing: HearingRecord) => void;
}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const heading_id = useId();
  const hearings = useMemo(() => by_hearing_time(entry?.hearings ?? []), [entry]);
  const tasks = entry?.tasks ?? [];
  // Its paint is contained: a very large office's day makes the panel as tall
  // as a hundred hearing cards, and without containment each change of the
  // cards drawn in view (a scroll of the page) repainted the whole card with
  // its shadow, most of a frame's time; nothing in it is drawn past its edges.
  return (
    <Card role="region" className="flex flex-col gap-3 contain-layout contain-paint" aria-labelledby={heading_id}>
      <div>
        <p className="text-sm font-semibold text-primary">{t("agenda.dayDetails")}</p>
        <h2 id={heading_id} className="text-lg font-bold">
          {format.dateLong(day)}
        </h2>
      </div>
      {unavailable && (
        <Alert className="flex flex-col items-start gap-2">
          <span>{t("agenda.recordUnavailable")}</span>
          <Button variant="outline" size="sm" onClick={onDismiss}>
            {t("agenda.dismissUnavailable")}
          </Button>
        </Alert>
      )}
      {loading && (
        <QuietStatus>{t("agenda.loading")}</QuietStatus>
      )}
      {!loading && hearings.length === 0 && tasks.length === 0 && (
        <div className="flex flex-col items-start gap-2 text-sm text-muted-foreground">
          <p>{t("agenda.emptyDay")}</p>
          <Button variant="ghost" size="sm" onClick={onAdd}>
            {t("agenda.addOnDay")}
          </Button>
        </div>
      )}
      <PanelRows items={hearings} estimate={panel_hearing_estimate} className="flex flex-col gap-3" render={(hearing, place) => <PanelHearing key={hearing.id} hearing={hearing} place={place} cases={cases} onEdit={onEdit} onDecide={onDecide} onDelete={onDelete} />} />
      {tasks.length > 0 && (
        <PanelRows
          items={tasks}
          as="ul"
          estimate={panel_task_estimate}
          className="flex flex-col gap-1 text-sm"
          render={(task, place) => (
            <li key={task.id} className={cn(task.completed && "is-done text-muted-foreground")} {...place_props(place)}>
              {task.completed ? t("agenda.completedTask") : t("agenda.task")}:{" "}
              <Link to={`/tasks?task=${task.id}`} className={cn("font-semibold hover:underline", task.completed && "line-through")}>
                {task.title}
              </Link>
            </li>
          )}
        />
      )}
    </Card>
  );
});

// The day panel draws a day's hearings and tasks whole up to this many of
// each; a very large office's court day (over a hundred hearings, hundreds of
// tasks) is drawn only where in view, as the list view's days are.
export const PANEL_WHOLE = 50;
// A hearing's card with its four lines and buttons, a task's line; a card
// that wraps or holds more is measured once drawn.
const panel_hearing_estimate = () => 150;
const panel_task_estimate = () => 24;

/** A drawn row's place in a list drawn only where in view, and the space of the rows not drawn above it. */
interface RowPlace {
  index: number;
  count: number;
  space: number;
}

const place_props = (place: RowPlace | undefined) =>
  place && { "data-row": place.index, "aria-posinset": place.index + 1, "aria-setsize": place.count, style: place.space > 0 ? { marginTop: place.space } : undefined };

function PanelRows<T extends { id: Id }>({ items, as = "div", estimate, className, render }: {
  items: readonly T[];
  as?: "div" | "ul";
  estimate: (index: number) => number;
  className: string;
  /** Draws one item; `place` is given when the list is drawn only where in view. */
  render: (item: T, place: RowPlace | undefined) => ReactNode;
}) {
  if (items.length <= PANEL_WHOLE) return as === "ul" ? <ul className={className}>{items.map((item) => render(item, undefined))}</ul> : <>{items.map((item) => render(item, undefined))}</>;
  return <WindowedPanelRows items={items} as={as} estimate={estimate} className={className} render={render} />;
}

function WindowedPanelRows<T extends { id: Id }>({ items, as, estimate, className, render }: {
  items: readonly T[];
  as: "div" | "ul";
  estimate: (index: number) => number;
  className: string;
  render: (item: T, place: RowPlace) => ReactNode;
}) {
  const keys = useMemo(() => items.map((item) => item.id), [items]);
  // One element type for the list's ref whichever element holds the rows.
  const { rows, after, list } = useMeasuredRows<HTMLUListElement & HTMLDivElement>(keys, estimate);
  const Element = as;
  return (
    <Element {...list} className={className} style={after > 0 ? { paddingBottom: after } : undefined}>
      {rows.map(({ index, space }) => render(items[index]!, { index, count: items.length, space }))}
    </Element>
  );
}

function PanelHearing({ hearing, place, cases, onEdit, onDecide, onDelete }: {
  hearing: HearingRecord;
  place: RowPlace | undefined;
  cases: ReadonlyMap<Id, CaseListItem>;
  onEdit: (hearing: HearingRecord) => void;
  onDecide: (hearing: HearingRecord) => void;
  onDelete: (hearing: HearingRecord) => void;
}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const where = [hearing.location, hearing.circuitName].filter(Boolean).join(" · ");
  const scheduled = hearing.status === "SCHEDULED";
  return (
    <article className="flex flex-col gap-1 rounded-lg border border-border p-3 text-sm" data-hearing={hearing.id} {...place_props(place)}>
      <h3 className="font-semibold">{hearing.hearingType ?? t("agenda.hearing")}</h3>
      <p>{hearing.hearingTime ? format.time(hearing.hearingTime) : t("agenda.allDay")}</p>
      <p className="text-muted-foreground">{shared_case_context_text(t, format.list, hearing, cases)}</p>
      <p className="text-muted-foreground">{where || t("agenda.noLocation")}</p>
      {hearing.requiredDocuments && (
        <p>
          {t("dashboard.preparation")}: {hearing.requiredDocuments}
        </p>
      )}
      {!scheduled && <p>{hearing.decisionText ?? t("agenda.decisionRecorded")}</p>}
      <div className="mt-1 flex flex-wrap gap-2">
        {scheduled && (
          <>
            <Button size="sm" onClick={() => onDecide(hearing)}>
              {t("agenda.recordDecision")}
            </Button>
            <Button size="sm" variant="outline" onClick={() => onEdit(hearing)}>
              {t("agenda.editHearing")}
            </Button>
          </>
        )}
        <Button size="sm" variant="ghost" onClick={() => onDelete(hearing)}>
          {t("agenda.deleteHearing")}
        </Button>
      </div>
    </article>
  );
}
