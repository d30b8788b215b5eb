// The formatting of every date, time, number and amount shown on the page.
// Digits are always 0-9, also in Arabic; stored values never change form.

import { createContext, useContext, type ReactNode } from "react";
import { arEG, enUS, type Locale } from "date-fns/locale";
import type { DateFormat, Language } from "@/lib/commands/types";
import { direction_of, type Direction } from "@/lib/i18n";
import { date_of_iso, format_date } from "./dates";
import { is_valid_time } from "./time";

export interface FormatContextValue {
  language: Language;
  direction: Direction;
  dateLocale: Locale;
  weekStartsOn: number;
  dateFormat: DateFormat;
}

export const LOCALE_TAGS: Record<Language, string> = {
  ar: "ar-EG-u-ca-gregory-nu-latn",
  en: "en-GB-u-ca-gregory",
};

const SIZE_UNITS: Record<Language, readonly string[]> = {
  ar: ["بايت", "ك.ب", "م.ب", "ج.ب"],
  en: ["B", "KB", "MB", "GB"],
};

export function make_format_context(
  language: Language,
  settings?: { weekStartsOn: number; dateFormat: DateFormat },
): FormatContextValue {
  return {
    language,
    direction: direction_of(language),
    dateLocale: language === "en" ? enUS : arEG,
    weekStartsOn: settings?.weekStartsOn ?? (language === "en" ? 0 : 6),
    dateFormat: settings?.dateFormat ?? "dd/MM/yyyy",
  };
}

const FormatContext = createContext<FormatContextValue>(make_format_context("ar"));

export function FormatProvider({ value, children }: { value: FormatContextValue; children: ReactNode }) {
  return <FormatContext.Provider value={value}>{children}</FormatContext.Provider>;
}

export function useFormatContext(): FormatContextValue {
  return useContext(FormatContext);
}

export interface Formatters {
  date(iso: string): string;
  dateLong(iso: string): string;
  dateCompact(iso: string): string;
  dateTime(timestamp: string): string;
  monthYear(date: Date): string;
  weekday(date: Date, width?: "long" | "short" | "narrow"): string;
  time(hhmm: string): string;
  money(minor: number): string;
  number(value: number): string;
  bytes(size: number): string;
  list(items: readonly string[]): string;
}

export function make_formatters(context: FormatContextValue): Formatters {
  const tag = LOCALE_TAGS[context.language];
  const intl = (options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(tag, options);
  const long_date = intl({ weekday: "long", day: "numeric", month: "long", year: "numeric" });
  const compact_date = intl({ weekday: "long", day: "numeric", month: "long" });
  const date_time = intl({ day: "numeric", month: "long", year: "numeric", hour: "numeric", minute: "2-digit", hour12: true });
  const month_year = intl({ month: "long", year: "numeric" });
  const time = intl({ hour: "numeric", minute: "2-digit", hour12: true, timeZone: "UTC" });
  const money = new Intl.NumberFormat(tag, { style: "currency", currency: "EGP" });
  const number = new Intl.NumberFormat(tag);
  const one_decimal = new Intl.NumberFormat(tag, { maximumFractionDigits: 1 });
  const no_decimal = new Intl.NumberFormat(tag, { maximumFractionDigits: 0 });
  // One formatter per width, made when a weekday is first named in it.
  const weekdays = new Map<"long" | "short" | "narrow", Intl.DateTimeFormat>();
  const with_iso = (iso: string, format: Intl.DateTimeFormat) => {
    const date = date_of_iso(iso);
    return date ? format.format(date) : iso;
  };
  return {
    date: (iso) => format_date(iso, context.dateFormat),
    dateLong: (iso) => with_iso(iso, long_date),
    dateCompact: (iso) => with_iso(iso, compact_date),
    dateTime: (timestamp) => {
      const at = new Date(timestamp);
      return Number.isNaN(at.getTime()) ? timestamp : date_time.format(at);
    },
    monthYear: (date) => month_year.format(date),
    weekday: (date, width = "short") => {
      let format = weekdays.get(width);
      if (!format) {
        format = intl({ weekday: width });
        weekdays.set(width, format);
      }
      return format.format(date);
    },
    time: (hhmm) => {
      if (!is_valid_time(hhmm)) return hhmm;
      const [h, m] = hhmm.split(":").map(Number) as [number, number];
      return time.format(new Date(Date.UTC(1970, 0, 1, h, m)));
    },
    money: (minor) => (Number.isFinite(minor) ? money.format(minor / 100) : String(minor)),
    number: (value) => number.format(value),
    bytes: (size) => {
      if (!Number.isFinite(size)) return String(size);
      const units = SIZE_UNITS[context.language];
      let value = size;
      let unit = 0;
      while (value >= 1024 && unit < units.length - 1) {
        value /= 1024;
        unit += 1;
      }
      const format = unit === 0 || value >= 10 ? no_decimal : one_decimal;
      return `${format.format(value)} ${units[unit]}`;
    },
    list: (items) => items.join(context.language === "ar" ? "، " : ", "),
  };
}

const shared = new WeakMap<FormatContextValue, Formatters>();

/**
 * The formatters of a format context, made once for it and shared by every
 * part of the page. Building a set of Intl formatters costs milliseconds: a
 * screen whose rows each built their own (Today's hearings, a week of the
 * agenda) spent longer on that than on drawing the rows.
 */
export function formatters_of(context: FormatContextValue): Formatters {
  let formatters = shared.get(context);
  if (!formatters) {
    formatters = make_formatters(context);
    shared.set(context, formatters);
  }
  return formatters;
}

/** The formatters of the current format context, the same object for every component that reads them. */
export function useFormatters(): Formatters {
  return formatters_of(useFormatContext());
}
