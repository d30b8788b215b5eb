// Field rules shared by the page's forms. The schema's own messages are never
// shown: screens show `field_error_text` or a text of their own.

import { z } from "zod";
import { ATTACHMENT_CATEGORIES, EXPENSE_TYPES, PAYMENT_METHODS } from "@/lib/commands/contract.generated";
import { parse_amount_minor } from "@/lib/format/amount";
import { parse_date_text } from "@/lib/format/dates";
import { parse_time_text } from "@/lib/format/time";

export const required_text = z.string().trim().min(1);
export const optional_text = z.string();

export const required_date = z
  .string()
  .min(1)
  .refine((value) => parse_date_text(value) !== undefined, "Invalid date")
  .transform((value) => parse_date_text(value) as string);

export const optional_date = z
  .string()
  .refine((value) => value === "" || parse_date_text(value) !== undefined, "Invalid date")
  .transform((value) => (value === "" ? "" : (parse_date_text(value) as string)));

export const optional_time = z
  .string()
  .refine((value) => value === "" || parse_time_text(value) !== undefined, "Invalid time")
  .transform((value) => (value === "" ? "" : (parse_time_text(value) as string)));

export const amount = z
  .string()
  .trim()
  .min(1)
  .refine((value) => (parse_amount_minor(value) ?? 0) > 0, "Invalid amount");

export { ATTACHMENT_CATEGORIES };

export const task_schema = z.object({
  title: required_text,
  dueDate: required_date,
  caseId: optional_text,
  clientId: optional_text,
  details: optional_text,
  notes: optional_text,
});

export const hearing_schema = z.object({
  caseId: required_text,
  date: required_date,
  time: optional_time,
  type: optional_text,
  location: optional_text,
  circuit: optional_text,
  requiredDocuments: optional_text,
  notes: optional_text,
});

export const hearing_decision_schema = z.object({
  decisionText: optional_text,
  nextDate: optional_date,
});

export const payment_schema = z.object({
  caseId: required_text,
  payerClientId: required_text,
  amount,
  date: required_date,
  method: z.union([z.literal(""), z.enum(PAYMENT_METHODS)]),
  notes: optional_text,
});

export const expense_schema = z.object({
  caseId: optional_text,
  clientId: optional_text,
  amount,
  date: required_date,
  type: z.enum(EXPENSE_TYPES),
  notes: optional_text,
});

export const opponent_schema = z.object({
  fullName: required_text,
  legalCapacity: optional_text,
  lawyerName: optional_text,
  phone: optional_text,
  address: optional_text,
  notes: optional_text,
});

export const attachment_schema = z.object({
  category: z.enum(ATTACHMENT_CATEGORIES),
  descriptionValue: optional_text,
  documentDate: optional_date,
});

export const fee_agreement_schema = z.object({ amount });

/** The text of a field's validation error: "required" for too-small values. */
export function field_error_text(
  error: { type?: string; code?: string } | undefined,
  t: (key: string) => string,
): string | undefined {
  if (!error) return undefined;
  const kind = error.code ?? error.type;
  return kind === "too_small" ? t("forms.required") : t("forms.invalid");
}
