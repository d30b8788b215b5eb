// Times of day travel as HH:MM (00-23 and 00-59).

import { fold_digits } from "./digits";

const DIRECTION_MARKS = /[\u200E\u200F\u061C\u202A-\u202E\u2066-\u2069]/g;
const MORNING = ["صباحًا", "صباحاً", "صباحا", "a.m.", "a.m", "am", "ص"];
const EVENING = ["مساءاً", "مساءً", "مساءا", "مساء", "p.m.", "p.m", "pm", "م"];

export function is_valid_time(text: string): boolean {
  return /^([01]\d|2[0-3]):[0-5]\d$/.test(text);
}

function strip_marker(text: string, markers: string[]): string | undefined {
  for (const marker of markers) {
    if (text.endsWith(marker)) return text.slice(0, -marker.length).trimEnd();
  }
  return undefined;
}

export function parse_time_text(text: string): string | undefined {
  let rest = fold_digits(text.replace(DIRECTION_MARKS, "").trim().toLowerCase());
  let period: "am" | "pm" | undefined;
  const without_morning = strip_marker(rest, MORNING);
  if (without_morning !== undefined) {
    period = "am";
    rest = without_morning;
  } else {
    const without_evening = strip_marker(rest, EVENING);
    if (without_evening !== undefined) {
      period = "pm";
      rest = without_evening;
    }
  }
  let hour_text: string;
  let minute_text: string;
  const separated = /^(\d{1,2})(?:[:.٫](\d{2}))?$/.exec(rest);
  const compact = /^(\d{1,2})(\d{2})$/.exec(rest);
  if (separated && (separated[2] !== undefined || rest.length <= 2)) {
    hour_text = separated[1]!;
    minute_text = separated[2] ?? "00";
  } else if (compact) {
    hour_text = compact[1]!;
    minute_text = compact[2]!;
  } else {
    return undefined;
  }
  let hour = Number(hour_text);
  const minute = Number(minute_text);
  if (minute > 59) return undefined;
  if (period) {
    if (hour < 1 || hour > 12) return undefined;
    if (period === "am" && hour === 12) hour = 0;
    if (period === "pm" && hour < 12) hour += 12;
  } else {
    if (hour > 23) return undefined;
    // Office hours: a bare single digit from 1 to 6 means the afternoon.
    if (hour_text.length === 1 && hour >= 1 && hour <= 6) hour += 12;
  }
  return `${String(hour).padStart(2, "0")}:${String(minute).padStart(2, "0")}`;
}

/** The quarter hours from 07:00 to 21:00, both included. */
export const TIME_SUGGESTIONS: readonly string[] = Array.from({ length: 57 }, (_, i) => {
  const minutes = 7 * 60 + i * 15;
  return `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
});
