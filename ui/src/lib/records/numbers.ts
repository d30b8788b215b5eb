// The next free internal number of a register of cases, clients or powers of
// attorney, continuing the register's most common pattern: 15/2026 and
// 16/2026 give 17/2026, C-009 gives C-010, an empty register 1.

import { fold_digits } from "@/lib/format/digits";

const YEAR_SUFFIX = /^(.*?)(\d+)(\s*\/\s*(\d{4}))$/;
const TRAILING_RUN = /^(.*?)(\d+)$/;

interface Group {
  prefix: string;
  suffix: string;
  count: number;
  largest: number;
  width: number;
}

function split(number: string): { prefix: string; digits: string; suffix: string } | null {
  const dated = YEAR_SUFFIX.exec(number);
  if (dated) {
    const year = Number(dated[4]);
    if (year >= 1800 && year <= 2199) return { prefix: dated[1] ?? "", digits: dated[2] ?? "", suffix: dated[3] ?? "" };
  }
  const plain = TRAILING_RUN.exec(number);
  return plain ? { prefix: plain[1] ?? "", digits: plain[2] ?? "", suffix: "" } : null;
}

export function suggest_next_number(existing: readonly string[]): string {
  const folded = existing.map((number) => fold_digits(number).trim());
  const taken = new Set(folded.map((number) => number.toLowerCase()));
  const groups = new Map<string, Group>();
  for (const number of folded) {
    const parts = split(number);
    if (!parts) continue;
    const value = Number(parts.digits);
    if (!Number.isSafeInteger(value) || value === Number.MAX_SAFE_INTEGER) continue;
    const key = JSON.stringify([parts.prefix, parts.suffix]);
    const group = groups.get(key);
    if (!group) {
      groups.set(key, { prefix: parts.prefix, suffix: parts.suffix, count: 1, largest: value, width: parts.digits.length });
      continue;
    }
    group.count += 1;
    if (value > group.largest) {
      group.largest = value;
      group.width = parts.digits.length;
    }
  }
  let best: Group = { prefix: "", suffix: "", count: 0, largest: 0, width: 1 };
  for (const group of groups.values()) {
    if (group.count > best.count || (group.count === best.count && group.largest > best.largest)) best = group;
  }
  for (let next = best.largest + 1; ; next += 1) {
    const candidate = `${best.prefix}${String(next).padStart(best.width, "0")}${best.suffix}`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}
