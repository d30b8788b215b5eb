import { describe, expect, it } from "vitest";
import { formatters_of, make_format_context, make_formatters } from "./format-context";

describe("the page's shared formatters", () => {
  it.each(["ar", "en"] as const)("name every weekday in every width as the page's formatters do, in %s, one set per context", (language) => {
    const context = make_format_context(language, { weekStartsOn: 6, dateFormat: "dd/MM/yyyy" });
    const shared = formatters_of(context);
    const plain = make_formatters(context);
    expect(formatters_of(context)).toBe(shared);
    // Two weeks, so every weekday is named twice from the kept names.
    for (let day = 1; day <= 14; day++) {
      const date = new Date(2027, 2, day);
      for (const width of ["long", "short", "narrow"] as const) expect(shared.weekday(date, width)).toBe(plain.weekday(date, width));
      expect(shared.weekday(date)).toBe(plain.weekday(date));
    }
    expect(shared.dateLong("2027-03-04")).toBe(plain.dateLong("2027-03-04"));
    expect(shared.time("09:30")).toBe(plain.time("09:30"));
  });

  it("keeps the names of one context apart from another's", () => {
    const date = new Date(2027, 2, 4);
    const arabic = formatters_of(make_format_context("ar")).weekday(date, "long");
    const english = formatters_of(make_format_context("en")).weekday(date, "long");
    expect(arabic).not.toBe(english);
    expect(english).toBe("Thursday");
  });
});
