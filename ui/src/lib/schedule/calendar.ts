// The calendar arithmetic of Today, the agenda and the tasks screen. Every
// date is a "YYYY-MM-DD" text of the local calendar; days are counted with
// date-fns on local midnights, never on UTC instants.

import { addMonths, startOfMonth } from "date-fns";
import type { HearingRecord, TaskRecord } from "@/lib/commands/types";
import { add_days, date_of_iso, iso_of_local_date } from "@/lib/format/dates";
import { first_past } from "@/lib/first-past";

/** The sort text of a hearing's time: one without a time comes after every other. */
function time_key(hearing: Pick<HearingRecord, "hearingTime">, untimed: string): string {
  return hearing.hearingTime ?? untimed;
}

/** Orders two hearings of one day by their times; untimed ones last. */
export function compare_hearing_time(a: Pick<HearingRecord, "hearingTime">, b: Pick<HearingRecord, "hearingTime">): number {
  const left = time_key(a, "99:99");
  const right = time_key(b, "99:99");
  return left < right ? -1 : left > right ? 1 : 0;
}

/** Hearings in time order; a stable sort, so equal times keep their order. */
export function by_hearing_time<T extends Pick<HearingRecord, "hearingTime">>(hearings: readonly T[]): T[] {
  return [...hearings].sort(compare_hearing_time);
}

/** The weekday (0 Sunday … 6 Saturday) of an ISO date. */
export function weekday_of(iso: string): number {
  return date_of_iso(iso)?.getDay() ?? 0;
}

/** The day of the week start on or before `iso`. */
export function week_start_on_or_before(iso: string, week_starts_on: number): string {
  return add_days(iso, -((weekday_of(iso) - week_starts_on + 7) % 7));
}

export function first_of_month(iso: string): string {
  const date = date_of_iso(iso);
  return date ? iso_of_local_date(startOfMonth(date)) : iso;
}

/** The first day of the month `months` months after the one of `iso`. */
export function shift_month(iso: string, months: number): string {
  const date = date_of_iso(iso);
  return date ? iso_of_local_date(addMonths(startOfMonth(date), months)) : iso;
}

/** `count` consecutive dates from `start`. */
export function days_from(start: string, count: number): string[] {
  return Array.from({ length: count }, (_, i) => add_days(start, i));
}

/** The 42 days (6 rows of 7) of the month grid of the month holding `cursor`. */
export function month_grid(cursor: string, week_starts_on: number): string[] {
  return days_from(week_start_on_or_before(first_of_month(cursor), week_starts_on), 42);
}

/** The 7 days of the week holding `cursor`. */
export function week_days(cursor: string, week_starts_on: number): string[] {
  return days_from(week_start_on_or_before(cursor, week_starts_on), 7);
}

export type AgendaView = "month" | "week" | "list";

/** The dates a view draws, as an inclusive range; the list view draws every day. */
export function period_range(view: AgendaView, cursor: string, week_starts_on: number): { fromDate: string; toDate: string } | undefined {
  if (view === "list") return undefined;
  const days = view === "month" ? month_grid(cursor, week_starts_on) : week_days(cursor, week_starts_on);
  return { fromDate: days[0]!, toDate: days[days.length - 1]! };
}

/** One step of the period: a month (to its first day) in the month view, 7 days otherwise. */
export function step_period(view: AgendaView, cursor: string, direction: 1 | -1): string {
  return view === "month" ? shift_month(cursor, direction) : add_days(cursor, 7 * direction);
}

export interface DayEntry {
  hearings: HearingRecord[];
  tasks: TaskRecord[];
}

/** The records of each day, in the list's order; a day without records has no key. */
export function group_by_day<T>(records: readonly T[], day_of: (record: T) => string): Map<string, T[]> {
  const map = new Map<string, T[]>();
  for (const record of records) {
    const day = day_of(record);
    const list = map.get(day);
    if (list) list.push(record);
    else map.set(day, [record]);
  }
  return map;
}

/**
 * Each day's hearings and tasks, from two groupings made apart: the agenda
 * groups every task once per answer of the task list, and only the hearings
 * of the period shown when another period's answer comes. A day's entry is
 * put together when first asked for and then kept, so it stays the same
 * object for as long as this map lives. A day without entries has no key.
 */
export class DayMap {
  private readonly entries = new Map<string, DayEntry>();

  constructor(
    private readonly hearings: ReadonlyMap<string, HearingRecord[]>,
    private readonly tasks: ReadonlyMap<string, TaskRecord[]>,
  ) {}

  get(day: string): DayEntry | undefined {
    let entry = this.entries.get(day);
    if (!entry && this.has(day)) {
      entry = { hearings: this.hearings.get(day) ?? [], tasks: this.tasks.get(day) ?? [] };
      this.entries.set(day, entry);
    }
    return entry;
  }

  has(day: string): boolean {
    return this.hearings.has(day) || this.tasks.has(day);
  }

  /** Every day with an entry, each once. */
  keys(): string[] {
    const days = new Set(this.hearings.keys());
    for (const day of this.tasks.keys()) days.add(day);
    return [...days];
  }
}

export const hearings_by_day = (hearings: readonly HearingRecord[]) => group_by_day(hearings, (hearing) => hearing.hearingDate);
export const tasks_by_day = (tasks: readonly TaskRecord[]) => group_by_day(tasks, (task) => task.dueDate);

// Groupings and day maps made once for each answer (the list a query holds)
// and kept for as long as that answer lives: a step back to a period already
// seen, or a view drawn again, finds them made. A new answer is a new list
// and gets its own.
const hearing_groups = new WeakMap<readonly HearingRecord[], ReadonlyMap<string, HearingRecord[]>>();
const task_groups = new WeakMap<readonly TaskRecord[], ReadonlyMap<string, TaskRecord[]>>();
const day_maps = new WeakMap<ReadonlyMap<string, HearingRecord[]>, WeakMap<ReadonlyMap<string, TaskRecord[]>, DayMap>>();
const NO_HEARINGS: readonly HearingRecord[] = [];
const NO_TASKS: readonly TaskRecord[] = [];

function grouped<T>(cache: WeakMap<readonly T[], ReadonlyMap<string, T[]>>, records: readonly T[], group: (records: readonly T[]) => Map<string, T[]>): ReadonlyMap<string, T[]> {
  let map = cache.get(records);
  if (!map) {
    map = group(records);
    cache.set(records, map);
  }
  return map;
}

/** The hearings of one answer by day, grouped once for that answer. */
export const hearing_days_of = (hearings: readonly HearingRecord[] | undefined) => grouped(hearing_groups, hearings ?? NO_HEARINGS, hearings_by_day);
/** The tasks of one answer by day, grouped once for that answer. */
export const task_days_of = (tasks: readonly TaskRecord[] | undefined) => grouped(task_groups, tasks ?? NO_TASKS, tasks_by_day);

/** The day map of two groupings, made once for the pair, so its days' entries stay the same objects. */
export function day_map_of(hearings: ReadonlyMap<string, HearingRecord[]>, tasks: ReadonlyMap<string, TaskRecord[]>): DayMap {
  let by_tasks = day_maps.get(hearings);
  if (!by_tasks) {
    by_tasks = new WeakMap();
    day_maps.set(hearings, by_tasks);
  }
  let map = by_tasks.get(tasks);
  if (!map) {
    map = new DayMap(hearings, tasks);
    by_tasks.set(tasks, map);
  }
  return map;
}

export interface DayLineSource {
  /** The day's hearings in time order. */
  hearings: HearingRecord[];
  /** The day's tasks not completed, in the list's order. */
  open: TaskRecord[];
  completed: number;
}

const line_sources = new WeakMap<DayEntry, DayLineSource>();

/** What a day's lines are drawn from, worked out once for each entry of a day map. */
export function day_line_source(entry: DayEntry): DayLineSource {
  let source = line_sources.get(entry);
  if (!source) {
    const open = entry.tasks.filter((task) => !task.completed);
    source = { hearings: by_hearing_time(entry.hearings), open, completed: entry.tasks.length - open.length };
    line_sources.set(entry, source);
  }
  return source;
}

/** The days of a day map in date order, sorted once for each map. */
const sorted_days = new WeakMap<DayMap, string[]>();
export function days_in_order(map: DayMap): string[] {
  let days = sorted_days.get(map);
  if (!days) {
    days = map.keys().sort();
    sorted_days.set(map, days);
  }
  return days;
}

/** The days of a sorted list from `day` on. */
export function days_on_or_after(days: readonly string[], day: string): string[] {
  return days.slice(first_past(days.length, (index) => days[index]! >= day));
}

/** One grouping of two: the earlier one's days before `day`, the later one's from `day` on. */
export function joined_at<T>(earlier: ReadonlyMap<string, T[]>, later: ReadonlyMap<string, T[]>, day: string): Map<string, T[]> {
  const joined = new Map<string, T[]>();
  for (const [key, records] of earlier) if (key < day) joined.set(key, records);
  for (const [key, records] of later) if (key >= day) joined.set(key, records);
  return joined;
}

/** The days before `day` with a hearing (of the dates given) or a task, each once, in order. */
export function earlier_days(hearing_dates: readonly string[], tasks: ReadonlyMap<string, TaskRecord[]>, day: string): string[] {
  const days = new Set<string>();
  for (const date of hearing_dates) if (date < day) days.add(date);
  for (const date of tasks.keys()) if (date < day) days.add(date);
  return [...days].sort();
}

export interface DayCounts {
  hearings: number;
  open: number;
  completed: number;
  /** The hearing types shown in a month cell: at most two. */
  shownHearings: HearingRecord[];
  /** Hearings plus open tasks are more than a cell shows. */
  more: boolean;
}

export function day_counts(entry: DayEntry | undefined): DayCounts {
  const hearings = entry?.hearings ?? [];
  const tasks = entry?.tasks ?? [];
  const completed = tasks.filter((task) => task.completed).length;
  const open = tasks.length - completed;
  return { hearings: hearings.length, open, completed, shownHearings: hearings.slice(0, 2), more: hearings.length + open > 2 };
}

/** The hearings of the summary dated strictly after today. */
export function later_hearings(hearings: readonly HearingRecord[], today: string): HearingRecord[] {
  return hearings.filter((hearing) => hearing.hearingDate > today);
}

/**
 * Of the later hearings, those at most 7 days ahead. The dates are compared
 * as texts against the seventh day's date, counted once on the calendar: the
 * summary lists every scheduled hearing, thousands in a large office.
 */
export function week_ahead(hearings: readonly HearingRecord[], today: string): HearingRecord[] {
  const last = add_days(today, 7);
  return hearings.filter((hearing) => hearing.hearingDate > today && hearing.hearingDate <= last);
}

export type TaskStatus = "completed" | "overdue" | "today" | "upcoming";

export function task_status(task: Pick<TaskRecord, "completed" | "dueDate">, today: string): TaskStatus {
  if (task.completed) return "completed";
  if (task.dueDate < today) return "overdue";
  return task.dueDate === today ? "today" : "upcoming";
}
