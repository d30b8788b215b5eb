// Dates travel as YYYY-MM-DD; only what is shown and typed changes form.

import { addDays, differenceInCalendarDays } from "date-fns";
import type { DateFormat } from "@/lib/commands/types";
import { fold_digits } from "./digits";

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_FIRST = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})$/;
const YEAR_FIRST = /^(\d{4})[/.-](\d{1,2})[/.-](\d{1,2})$/;

function pad2(value: string | number): string {
  return String(value).padStart(2, "0");
}

export function is_real_date(iso: string): boolean {
  const match = ISO_DATE.exec(iso);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1) return false;
  const days_in_month = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= days_in_month;
}

/** The ISO date of a typed text, or nothing. Year-first input only when lenient. */
export function parse_date_text(text: string, lenient = false): string | undefined {
  const folded = fold_digits(text.trim());
  let candidate = folded;
  const day_first = DAY_FIRST.exec(folded);
  const year_first = lenient ? YEAR_FIRST.exec(folded) : null;
  if (day_first) candidate = `${day_first[3]}-${pad2(day_first[2]!)}-${pad2(day_first[1]!)}`;
  else if (year_first) candidate = `${year_first[1]}-${pad2(year_first[2]!)}-${pad2(year_first[3]!)}`;
  return is_real_date(candidate) ? candidate : undefined;
}

export function format_date(iso: string, format: DateFormat): string {
  const match = ISO_DATE.exec(iso);
  if (format === "yyyy-MM-dd" || !match) return iso;
  return `${match[3]}/${match[2]}/${match[1]}`;
}

export function iso_of_local_date(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, "0")}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function today_iso(now: Date = new Date()): string {
  return iso_of_local_date(now);
}

/**
 * Whole calendar days from `from` to `to`, counted on the local calendar (a day
 * of 23 or 25 hours at a daylight-saving change is still one day). Dates that
 * are not real give NaN.
 */
export function days_between(from: string, to: string): number {
  const start = date_of_iso(from);
  const end = date_of_iso(to);
  if (!start || !end) return Number.NaN;
  return differenceInCalendarDays(end, start);
}

/** The ISO date `days` days after `iso` (before it when negative), at local midnight. */
export function add_days(iso: string, days: number): string {
  const date = date_of_iso(iso);
  return date ? iso_of_local_date(addDays(date, days)) : iso;
}

/** A local date object for an ISO date (midnight), or nothing. */
export function date_of_iso(iso: string): Date | undefined {
  if (!is_real_date(iso)) return undefined;
  const [year, month, day] = iso.split("-").map(Number) as [number, number, number];
  const date = new Date(year, month - 1, day);
  date.setFullYear(year);
  return date;
}
