// Money travels as a whole number of piastres (minor units).

import { fold_digits } from "./digits";

const CURRENCY_SUFFIX = /(ج\.?م\.?|جنيه|egp|le)$/i;
const PLAIN = /^(\d+)(?:\.(\d{1,2}))?$/;
const GROUPED = /^(\d{1,3}(?:,\d{3})+)(?:\.(\d{1,2}))?$/;
const DECIMAL_COMMA = /^(\d+),(\d{1,2})$/;

export function parse_amount_minor(text: string): number | undefined {
  let value = fold_digits(text.trim()).replace(/[\s\u00A0\u202F]/g, "").replace(/٫/g, ".").replace(/٬/g, ",");
  value = value.replace(CURRENCY_SUFFIX, "");
  const match = PLAIN.exec(value) ?? GROUPED.exec(value) ?? DECIMAL_COMMA.exec(value);
  if (!match) return undefined;
  const whole = match[1]!.replace(/,/g, "");
  const decimals = (match[2] ?? "").padEnd(2, "0");
  const minor = Number(whole) * 100 + Number(decimals);
  if (!Number.isSafeInteger(minor) || minor <= 0) return undefined;
  return minor;
}

export function format_amount_minor(minor: number): string {
  const pounds = Math.trunc(minor / 100);
  const piastres = Math.abs(minor % 100);
  return piastres === 0 ? String(pounds) : `${pounds}.${String(piastres).padStart(2, "0")}`;
}
