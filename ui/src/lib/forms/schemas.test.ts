import { describe, expect, it } from "vitest";
import { amount, field_error_text, hearing_schema, optional_date, optional_time, payment_schema, required_date, required_text } from "./schemas";

describe("field schemas", () => {
  it.each([
    ["required text", required_text, "  أحمد ", { success: true, data: "أحمد" }],
    ["required text", required_text, "   ", { success: false }],
    ["required date", required_date, "٣/١٠/٢٠٢٦", { success: true, data: "2026-10-03" }],
    ["required date", required_date, "", { success: false }],
    ["required date", required_date, "31/4/2026", { success: false }],
    ["optional date", optional_date, "", { success: true, data: "" }],
    ["optional date", optional_date, "2026-4-3", { success: false }],
    ["optional time", optional_time, "٩:٣٠ م", { success: true, data: "21:30" }],
    ["optional time", optional_time, "9:75", { success: false }],
    ["amount", amount, " 1,250.50 ", { success: true, data: "1,250.50" }],
    ["amount", amount, "0", { success: false }],
  ] as const)("%s of %j", (_rule, schema, input, expected) => {
    const result = schema.safeParse(input);
    expect(result.success).toBe(expected.success);
    if (expected.success && "data" in expected) expect(result.data).toBe(expected.data);
  });

  it("builds form values that are ready to send", () => {
    const hearing = hearing_schema.parse({ caseId: "c", date: "03/10/2026", time: "3", type: "", location: "", circuit: "", requiredDocuments: "", notes: "" });
    expect([hearing.date, hearing.time]).toEqual(["2026-10-03", "15:00"]);
    expect(payment_schema.safeParse({ caseId: "c", payerClientId: "p", amount: "5", date: "2026-10-03", method: "CARD", notes: "" }).success).toBe(false);
  });

  it("names an empty required field and any other fault", () => {
    const t = (key: string) => key;
    const empty = required_text.safeParse("").error?.issues[0];
    const bad_date = required_date.safeParse("32/1/2026").error?.issues[0];
    expect(field_error_text(empty, t)).toBe("forms.required");
    expect(field_error_text(bad_date, t)).toBe("forms.invalid");
    expect(field_error_text({ type: "too_small" }, t)).toBe("forms.required");
    expect(field_error_text(undefined, t)).toBeUndefined();
  });
});
