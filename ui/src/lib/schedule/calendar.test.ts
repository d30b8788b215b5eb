import { beforeAll, describe, expect, it } from "vitest";
import { add_days, days_between } from "@/lib/format/dates";
import { hearing, task } from "@/testing/schedule-fixtures";
import type { HearingRecord, TaskRecord } from "@/lib/commands/types";
import {
  DayMap,
  by_hearing_time,
  day_counts,
  day_line_source,
  day_map_of,
  days_in_order,
  hearing_days_of,
  hearings_by_day,
  month_grid,
  period_range,
  step_period,
  task_days_of,
  task_status,
  tasks_by_day,
  week_days,
  week_ahead,
} from "./calendar";

/** The agenda's map of a day's entries, built as the agenda builds it. */
const build_day_map = (hearings: readonly HearingRecord[], tasks: readonly TaskRecord[]) => new DayMap(hearings_by_day(hearings), tasks_by_day(tasks));

// Cairo moves its clocks at midnight: 24 April 2026 starts at 01:00 and
// 30 October 2026 has 25 hours. Local-midnight arithmetic breaks there first.
beforeAll(() => {
  (globalThis as unknown as { process: { env: Record<string, string> } }).process.env.TZ = "Africa/Cairo";
});

function consecutive(days: string[]): boolean {
  return days.every((day, i) => i === 0 || days_between(days[i - 1]!, day) === 1);
}

describe("local calendar days across Cairo's daylight-saving changes", () => {
  it("runs in a zone whose midnight is skipped", () => {
    expect(new Date(2026, 3, 24).getHours()).toBe(1);
  });

  it.each([
    ["2026-04-23", "2026-04-24", 1],
    ["2026-04-23", "2026-04-25", 2],
    ["2026-04-24", "2026-04-25", 1],
    ["2026-10-29", "2026-10-30", 1],
    ["2026-10-30", "2026-10-31", 1],
    ["2026-10-31", "2026-10-29", -2],
    ["2026-12-31", "2027-01-01", 1],
    ["2026-02-28", "2028-02-29", 731],
  ])("from %s to %s is %i days", (from, to, days) => {
    expect(days_between(from, to)).toBe(days);
    expect(add_days(from, days)).toBe(to);
  });

  it("refuses dates that are not real instead of counting them", () => {
    expect(days_between("2026-02-30", "2026-03-01")).toBeNaN();
  });

  it.each([
    ["2026-04-15", 6],
    ["2026-04-15", 0],
    ["2026-10-15", 6],
    ["2026-10-15", 0],
  ])("the month grid of %s (week start %i) is 42 distinct days in a row", (cursor, start) => {
    const grid = month_grid(cursor, start);
    expect(grid).toHaveLength(42);
    expect(new Set(grid).size).toBe(42);
    expect(consecutive(grid)).toBe(true);
    expect(new Date(`${grid[0]}T12:00:00`).getDay()).toBe(start);
  });
});

describe("month grid and week start", () => {
  // June 2027 begins on a Tuesday.
  it.each([
    [6, "2027-05-29"],
    [0, "2027-05-30"],
    [1, "2027-05-31"],
    [2, "2027-06-01"],
  ])("with week start %i the grid of June 2027 begins on %s", (start, first) => {
    expect(month_grid("2027-06-20", start)[0]).toBe(first);
  });

  it.each([
    [6, "2027-06-19", "2027-06-25"],
    [0, "2027-06-20", "2027-06-26"],
  ])("with week start %i the week of 2027-06-23 runs from %s to %s", (start, from, to) => {
    const days = week_days("2027-06-23", start);
    expect([days[0], days[6]]).toEqual([from, to]);
    expect(period_range("week", "2027-06-23", start)).toEqual({ fromDate: from, toDate: to });
  });

  it("draws the list view from every day, the others from their own period", () => {
    expect(period_range("list", "2027-06-23", 6)).toBeUndefined();
    expect(period_range("month", "2027-06-23", 6)).toEqual({ fromDate: "2027-05-29", toDate: "2027-07-09" });
  });

  it.each([
    ["month", "2027-01-31", 1, "2027-02-01"],
    ["month", "2027-03-31", -1, "2027-02-01"],
    ["month", "2026-12-15", 1, "2027-01-01"],
    ["week", "2027-01-31", 1, "2027-02-07"],
    ["list", "2027-01-03", -1, "2026-12-27"],
  ] as const)("a %s step from %s by %i goes to %s", (view, cursor, direction, next) => {
    expect(step_period(view, cursor, direction)).toBe(next);
  });
});

describe("day map and the month cell's counts", () => {
  const day = "2027-03-04";
  it.each([
    ["three hearings", [1, 2, 3].map((i) => hearing({ id: `h${i}`, hearingType: `type ${i}` })), [], { hearings: 3, open: 0, completed: 0, shown: 2, more: true }],
    ["one hearing and two open tasks", [hearing({ id: "h1" })], [task({ id: "t1" }), task({ id: "t2" })], { hearings: 1, open: 2, completed: 0, shown: 1, more: true }],
    ["two hearings", [hearing({ id: "h1" }), hearing({ id: "h2" })], [], { hearings: 2, open: 0, completed: 0, shown: 2, more: false }],
    ["only completed tasks", [], [task({ id: "t1", completed: true }), task({ id: "t2", completed: true }), task({ id: "t3", completed: true })], { hearings: 0, open: 0, completed: 3, shown: 0, more: false }],
  ])("%s", (_, hearings, tasks, expected) => {
    const counts = day_counts(build_day_map(hearings, tasks).get(day));
    expect({ hearings: counts.hearings, open: counts.open, completed: counts.completed, shown: counts.shownHearings.length, more: counts.more }).toEqual(expected);
  });

  it("files each entry under its own date in list order and leaves empty days out", () => {
    const map = build_day_map(
      [hearing({ id: "b", hearingDate: "2027-03-05" }), hearing({ id: "a", hearingDate: "2027-03-04" }), hearing({ id: "c", hearingDate: "2027-03-05" })],
      [task({ id: "t", dueDate: "2027-03-07" })],
    );
    expect([...map.keys()].sort()).toEqual(["2027-03-04", "2027-03-05", "2027-03-07"]);
    expect(map.get("2027-03-05")?.hearings.map((h) => h.id)).toEqual(["b", "c"]);
    expect(map.has("2027-03-06")).toBe(false);
  });

  it("puts untimed hearings after the timed ones and keeps equal times in order", () => {
    const sorted = by_hearing_time([
      hearing({ id: "untimed" }),
      hearing({ id: "late", hearingTime: "13:00" }),
      hearing({ id: "early", hearingTime: "09:30" }),
      hearing({ id: "early-2", hearingTime: "09:30" }),
    ]);
    expect(sorted.map((h) => h.id)).toEqual(["early", "early-2", "late", "untimed"]);
  });
});

describe("the agenda's days kept for each answer", () => {
  const week = [hearing({ id: "late", hearingDate: "2027-03-05", hearingTime: "13:00" }), hearing({ id: "untimed", hearingDate: "2027-03-05" }), hearing({ id: "early", hearingDate: "2027-03-05", hearingTime: "09:00" }), hearing({ id: "a", hearingDate: "2027-03-03" })];
  const tasks = [task({ id: "done", dueDate: "2027-03-05", completed: true }), task({ id: "t2", dueDate: "2027-03-05" }), task({ id: "t1", dueDate: "2027-03-05" }), task({ id: "later", dueDate: "2027-04-01" })];

  it("gives a period's answer seen again the same day map and entries, and another answer of equal rows its own", () => {
    const first = day_map_of(hearing_days_of(week), task_days_of(tasks));
    const entry = first.get("2027-03-05");
    const other = day_map_of(hearing_days_of([hearing({ id: "x", hearingDate: "2027-03-12" })]), task_days_of(tasks));
    expect(other.get("2027-03-05")?.hearings).toEqual([]);
    // Back to the first answer: the same map and entry objects, so the days drawn from them are not drawn again.
    const again = day_map_of(hearing_days_of(week), task_days_of(tasks));
    expect(again).toBe(first);
    expect(again.get("2027-03-05")).toBe(entry);
    // A new answer is a new list: it is grouped anew even when its rows are the same.
    const refetched = day_map_of(hearing_days_of([...week]), task_days_of(tasks));
    expect(refetched).not.toBe(first);
    expect(refetched.get("2027-03-05")).toEqual(entry);
    // No answer yet: an empty map, the same each time.
    expect(hearing_days_of(undefined)).toBe(hearing_days_of(undefined));
    expect(day_map_of(hearing_days_of(undefined), task_days_of(undefined)).keys()).toEqual([]);
  });

  it("draws a day's lines from its hearings in time order and its open tasks in list order, and lists the days in date order", () => {
    const map = day_map_of(hearing_days_of(week), task_days_of(tasks));
    const source = day_line_source(map.get("2027-03-05")!);
    expect(source.hearings.map((h) => h.id)).toEqual(["early", "late", "untimed"]);
    expect(source.open.map((t) => t.id)).toEqual(["t2", "t1"]);
    expect(source.completed).toBe(1);
    expect(day_line_source(map.get("2027-03-05")!)).toBe(source);
    expect(days_in_order(map)).toEqual(["2027-03-03", "2027-03-05", "2027-04-01"]);
    // The answer's own rows are left in its order.
    expect(map.get("2027-03-05")!.hearings.map((h) => h.id)).toEqual(["late", "untimed", "early"]);
  });
});

describe("Today's boundaries", () => {
  const today = "2026-04-20";
  it("counts the hearings 1 to 7 days ahead, not today's nor the 8th day's", () => {
    const hearings = [0, 1, 4, 7, 8].map((days) => hearing({ id: `d${days}`, hearingDate: add_days(today, days) }));
    expect(week_ahead(hearings, today).map((h) => h.id)).toEqual(["d1", "d4", "d7"]);
  });

  it.each([
    [{ completed: true, dueDate: "2026-04-01" }, "completed"],
    [{ completed: false, dueDate: "2026-04-19" }, "overdue"],
    [{ completed: false, dueDate: today }, "today"],
    [{ completed: false, dueDate: "2026-04-21" }, "upcoming"],
  ])("a task %o is %s", (fields, status) => {
    expect(task_status(fields, today)).toBe(status);
  });
});
