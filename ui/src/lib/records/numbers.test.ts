import { describe, expect, it } from "vitest";
import { suggest_next_number } from "./numbers";

describe("suggest_next_number", () => {
  it.each([
    { existing: [], next: "1" },
    { existing: ["15/2026", "16/2026"], next: "17/2026" },
    { existing: ["C-009"], next: "C-010" },
    { existing: ["A1", "A2", "B7"], next: "A3", why: "the group with more numbers wins" },
    { existing: ["7", "8", "009"], next: "010", why: "the width comes from the digits of the largest value" },
    { existing: ["7", "8", "9"], next: "10" },
    { existing: ["A1", "B1"], next: "A2", why: "a full tie keeps the group met first" },
    { existing: ["A1", "B5"], next: "B6", why: "a tie in count goes to the larger value" },
    { existing: ["a1", "A2", "a3"], next: "a4", why: "groups are kept as written" },
    { existing: ["x1", "x2", "X3"], next: "x4", why: "X3 is its own group; x3 counts as taken" },
    { existing: ["A1", "A2", "a3"], next: "A4", why: "a3 is taken in any case" },
    { existing: ["١٥/٢٠٢٦", "۱۶/۲۰۲۶"], next: "17/2026", why: "Arabic-Indic digits fold to ASCII" },
    { existing: ["12 / 2025", "13 / 2025"], next: "14 / 2025", why: "spaces around the slash stay" },
    { existing: ["5/2500"], next: "5/2501", why: "a year out of range is the trailing number" },
    { existing: ["  7  "], next: "8" },
    { existing: ["draft", "notes"], next: "1", why: "no number without digits at the end" },
    { existing: ["99999999999999999999", "4"], next: "5", why: "an unsafe integer is skipped" },
    { existing: [String(Number.MAX_SAFE_INTEGER), "4"], next: "5" },
    { existing: ["1", "2", "3/2026", "4"], next: "5" },
  ])("$existing gives $next", ({ existing, next }) => {
    expect(suggest_next_number(existing)).toBe(next);
  });

  it("skips every candidate already taken", () => {
    // The group's largest is 2, but 3 exists in another group's spelling.
    expect(suggest_next_number(["N1", "N2", "n3", "N4x"])).toBe("N4");
    expect(suggest_next_number(["K1", "K2", "K3", "k4", "k5"])).toBe("K6");
    // Equal values keep the width of the one met first.
    expect(suggest_next_number(["1", "2", "03", "3"])).toBe("04");
  });
});
