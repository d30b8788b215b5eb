import { describe, expect, it } from "vitest";
import { format_amount_minor, parse_amount_minor } from "./amount";
import { days_between, format_date, parse_date_text } from "./dates";
import { make_format_context, make_formatters } from "./format-context";
import { matches_search, search_key_of, search_matcher } from "./search";
import { export_stamp, local_stamp } from "./stamps";
import { TIME_SUGGESTIONS, is_valid_time, parse_time_text } from "./time";

describe("parse_date_text", () => {
  it.each([
    ["٣/١٠/٢٠٢٦", false, "2026-10-03"],
    ["3.10-2026", false, "2026-10-03"],
    [" 15/11/2026 ", false, "2026-11-15"],
    ["31/4/2026", false, undefined],
    ["29/2/2025", false, undefined],
    ["29/2/2024", false, "2024-02-29"],
    ["2026-4-3", false, undefined],
    ["2026-4-3", true, "2026-04-03"],
    ["2026-04-03", false, "2026-04-03"],
    ["2026-13-01", true, undefined],
    ["3/10/26", true, undefined],
    ["", true, undefined],
  ])("%s (lenient %s) gives %s", (text, lenient, expected) => {
    expect(parse_date_text(text, lenient)).toBe(expected);
  });

  it("formats a stored date by the chosen format", () => {
    expect(format_date("2026-10-03", "yyyy-MM-dd")).toBe("2026-10-03");
    expect(format_date("2026-10-03", "dd/MM/yyyy")).toBe("03/10/2026");
    expect(format_date("soon", "dd/MM/yyyy")).toBe("soon");
  });

  it("counts whole days between dates across a daylight-saving change", () => {
    expect(days_between("2026-03-01", "2026-04-01")).toBe(31);
    expect(days_between("2026-10-03", "2026-10-01")).toBe(-2);
  });
});

describe("parse_time_text", () => {
  it.each([
    ["٩:٣٠ م", "21:30"],
    ["9:30 ص", "09:30"],
    ["12 am", "00:00"],
    ["12 pm", "12:00"],
    ["3", "15:00"],
    ["6:30", "18:30"],
    ["03", "03:00"],
    ["7", "07:00"],
    ["0930", "09:30"],
    ["1430", "14:30"],
    ["9.30 مساءً", "21:30"],
    ["\u200F9:30\u200E p.m.", "21:30"],
    ["13 pm", undefined],
    ["9:75", undefined],
    ["24:00", undefined],
    ["0 am", undefined],
    ["nine", undefined],
  ])("%s gives %s", (text, expected) => {
    expect(parse_time_text(text)).toBe(expected);
  });

  it("checks stored times exactly", () => {
    expect([is_valid_time("09:30"), is_valid_time("9:30"), is_valid_time("24:00"), is_valid_time("23:59")]).toEqual([true, false, false, true]);
    expect([TIME_SUGGESTIONS.length, TIME_SUGGESTIONS[0], TIME_SUGGESTIONS.at(-1)]).toEqual([57, "07:00", "21:00"]);
  });
});

describe("amounts", () => {
  it.each([
    ["١٬٢٥٠٫٥ ج.م", 125_050],
    ["1,25", 125],
    ["1,250", 125_000],
    ["12.5", 1_250],
    ["12", 1_200],
    ["1 250.75 EGP", 125_075],
    ["300 جنيه", 30_000],
    ["40 le", 4_000],
    ["0", undefined],
    ["-5", undefined],
    ["12.345", undefined],
    ["1,2345", undefined],
    ["12,34,567", undefined],
    ["abc", undefined],
    ["99999999999999999", undefined],
    ["15,000.50", 1_500_050],
    ["١٥٠٠", 150_000],
    ["٢٥٠٫٥", 25_050],
    ["250 ج.م", 25_000],
    ["1,5", 150],
    ["90071992547409.91", 9_007_199_254_740_991],
    ["90071992547409.92", undefined],
    ["0.00", undefined],
    ["", undefined],
  ])("%s is %s minor units", (text, expected) => {
    expect(parse_amount_minor(text)).toBe(expected);
  });

  it("gives an editable text back", () => {
    expect([format_amount_minor(1_250), format_amount_minor(1_200), format_amount_minor(5)]).toEqual(["12.50", "12", "0.05"]);
  });
});

describe("formatters", () => {
  const en = make_formatters(make_format_context("en"));
  const ar = make_formatters(make_format_context("ar"));

  it.each([
    [1_536, "1.5 KB"],
    [10_240, "10 KB"],
    [1_023, "1,023 B"],
    [5 * 1024 ** 4, "5,120 GB"],
  ])("shows %s bytes as %s in English", (size, expected) => {
    expect(en.bytes(size)).toBe(expected);
  });

  it("uses Latin digits and the pound's sign in Arabic", () => {
    const money = ar.money(125_050);
    expect(money).toMatch(/1,250\.50|1٬250٫50|1250/);
    expect(money).not.toMatch(/[\u0660-\u0669]/);
    expect(money).toMatch(/ج\.م|EGP/);
    expect(ar.bytes(1_536)).toBe("1.5 ك.ب");
  });

  it("shows times on the 12-hour clock and joins lists per language", () => {
    expect(en.time("21:30")).toMatch(/^9:30\s?pm$/i);
    expect(ar.time("09:05")).toMatch(/^9:05/);
    expect(en.time("bad")).toBe("bad");
    expect([ar.list(["أ", "ب"]), en.list(["a", "b"])]).toEqual(["أ، ب", "a, b"]);
  });

  it("leaves a value it cannot read unchanged", () => {
    expect([en.dateLong("2026-02-30"), en.dateTime("never")]).toEqual(["2026-02-30", "never"]);
    expect(en.dateLong("2026-10-03")).toMatch(/^Saturday,? 3 October 2026$/);
  });
});

describe("matches_search", () => {
  it.each([
    ["أحمد علي", "احمد", true],
    ["مدرسة النور", "مدرسه", true],
    ["مُحَمَّد", "محمد", true],
    ["علي 01001234567", "0100 123", true],
    ["علي 0100 1234 567", "0100123", true],
    ["علي 0100 1234", "1 0", false],
    ["Sara Adel", "SARA", true],
    ["anything", "  ", true],
    ["فاطمة", "زينب", false],
    // Alef forms, alef maqsura, taa marbuta and tatweel, in the text or the query.
    ["إبراهيم آل سعيد", "ابراهيم ال", true],
    ["ٱلنور", "النور", true],
    ["ابراهيم", "إبراهيم", true],
    ["مصطفى", "مصطفي", true],
    ["محـــمد", "محمد", true],
    ["محمد", "مُحَمَّدٌ", true],
    ["فاطمة الزهراء", "فاطمه  الزهراء", true],
    // Case, and Arabic-Indic digits on either side.
    ["sara ADEL", "Sara adel", true],
    ["القضية ٢٠٢٤/١٥", "2024/15", true],
    ["هاتف 01001234567", "٠١٠٠١٢٣", true],
    ["هاتف 01001234567", "٠٩", false],
    ["أحمد", "أحمد علي", false],
  ])("%s against %s", (item, query, expected) => {
    expect(matches_search(item, query)).toBe(expected);
    // A text folded once answers every query as the text itself does.
    expect(search_matcher(query)(search_key_of(item))).toBe(expected);
  });
});

describe("stamps", () => {
  it("builds backup and export stamps from local time", () => {
    const at = new Date(2026, 9, 3, 9, 15, 7);
    expect(local_stamp(at)).toBe("2026-10-03-09-15-07");
    expect(export_stamp(at)).toBe("2026-10-03-0915");
  });
});
