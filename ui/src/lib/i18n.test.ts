import { describe, expect, it } from "vitest";
import ar from "@/locales/ar.json";
import en from "@/locales/en.json";
import { i18n } from "./i18n";

type Table = Record<string, unknown>;

function leaf_keys(table: Table, prefix = ""): string[] {
  return Object.entries(table).flatMap(([key, value]) =>
    value !== null && typeof value === "object" && !Array.isArray(value)
      ? leaf_keys(value as Table, `${prefix}${key}.`)
      : [`${prefix}${key}`],
  );
}

const SECTION_KEYS: Record<string, number> = {
  nav: 13, app: 23, datePicker: 7, common: 5, tasks: 47, agenda: 64, gate: 55, backups: 28, dashboard: 48,
  settings: 107, clients: 63, cases: 141, search: 8, forms: 23, records: 14, errors: 41, finances: 53,
  documents: 58, poa: 51, table: 3, restoreFrom: 21, timeField: 1, deletion: 20, tray: 7, exports: 13,
};

describe("locale tables", () => {
  it("have exactly the same keys", () => {
    expect(leaf_keys(en)).toEqual(leaf_keys(ar));
  });

  it.each([["ar", ar], ["en", en]] as const)("%s has the sections in order with their key counts", (_lang, table) => {
    expect(Object.keys(table)).toEqual(Object.keys(SECTION_KEYS));
    for (const [section, count] of Object.entries(SECTION_KEYS)) {
      expect([section, leaf_keys((table as Table)[section] as Table).length]).toEqual([section, count]);
    }
  });

  it("carry no empty text and the same placeholders in both languages", () => {
    const flat = (table: Table) => new Map(leaf_keys(table).map((k) => [k, k.split(".").reduce<unknown>((o, p) => (o as Table)[p], table)]));
    const en_texts = flat(en);
    for (const [key, value] of flat(ar)) {
      const other = en_texts.get(key);
      if (Array.isArray(value)) {
        expect([key, (other as string[]).length]).toEqual([key, value.length]);
        continue;
      }
      expect([key, typeof value === "string" && value.length > 0]).toEqual([key, true]);
      const names = (text: unknown) => [...String(text).matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
      // Arabic plural forms may leave out the number ("يومان"), never add one.
      for (const name of names(value)) expect([key, names(other)]).toEqual([key, expect.arrayContaining([name])]);
    }
  });

  it("picks the six Arabic plural forms from the count", () => {
    const forms = [0, 1, 2, 3, 11, 100].map((count) => i18n.t("backups.staleAdvice", { count }));
    const stem = ar.backups;
    expect(forms).toEqual([
      stem.staleAdvice_zero,
      stem.staleAdvice_one,
      stem.staleAdvice_two,
      stem.staleAdvice_few.replace("{{count}}", "3"),
      stem.staleAdvice_many.replace("{{count}}", "11"),
      stem.staleAdvice_other.replace("{{count}}", "100"),
    ]);
  });

  it("sets lang and dir on the document when the language changes", async () => {
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(["ar", "rtl"]);
    await i18n.changeLanguage("en");
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(["en", "ltr"]);
    await i18n.changeLanguage("ar");
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(["ar", "rtl"]);
  });

  it("serves the tray texts the back end reads", () => {
    expect(Object.keys(ar.tray)).toEqual(["show", "lock", "quit", "busy", "lockFailed", "hideFailed", "tooltip"]);
    expect([ar.tray.tooltip, en.tray.tooltip]).toEqual(["تافريلو", "Tavrilo"]);
  });
});
