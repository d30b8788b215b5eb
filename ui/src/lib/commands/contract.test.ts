import { describe, expect, it } from "vitest";
import ar from "@/locales/ar.json";
import en from "@/locales/en.json";
import {
  ATTACHMENT_CATEGORIES,
  CASE_STATUSES,
  EXPENSE_TYPES,
  HEARING_STATUSES,
  LITIGATION_DEGREES,
  PAYMENT_METHODS,
  TASK_VIEWS,
  THEMES,
} from "./contract.generated";

type Table = Record<string, unknown>;

// Each fixed list of the back end and the locale tables that name its values:
// a value the back end adds must come with its texts, and a text whose value
// went must go.
const NAMED_LISTS: [readonly string[], string][] = [
  [CASE_STATUSES, "cases.status"],
  [LITIGATION_DEGREES, "cases.degrees"],
  [HEARING_STATUSES, "agenda.status"],
  [TASK_VIEWS, "tasks.views"],
  [TASK_VIEWS, "tasks.emptyViews"],
  [PAYMENT_METHODS, "finances.methods"],
  [EXPENSE_TYPES, "finances.expenseTypes"],
  [ATTACHMENT_CATEGORIES, "documents.categories"],
  [THEMES, "settings.themes"],
];

describe("the back end's fixed lists", () => {
  it.each([["ar", ar], ["en", en]] as const)("each have a text for every value in %s, and no other", (_lang, table) => {
    for (const [values, path] of NAMED_LISTS) {
      const texts = path.split(".").reduce<unknown>((o, key) => (o as Table)[key], table) as Table;
      expect([path, Object.keys(texts).sort()]).toEqual([path, [...values].sort()]);
    }
  });
});
