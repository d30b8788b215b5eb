import { describe, expect, it } from "vitest";
import { i18n } from "@/lib/i18n";
import ar from "@/locales/ar.json";
import en from "@/locales/en.json";
import { app_error } from "@/testing/fake-shell";
import { duplicate_candidates, error_message_for, error_message_or_fallback, is_cancelled, parse_command_error } from "./errors";

const FALLBACK = "fallback";
const ARGUMENT_ERROR = "invalid args `input` for command `payment_save`: missing field `caseId`";

describe("error messages", () => {
  it.each([
    ["an argument error text", ARGUMENT_ERROR, ARGUMENT_ERROR, FALLBACK],
    ["OPERATION_FAILED", app_error("OPERATION_FAILED"), ar.errors.OPERATION_FAILED, FALLBACK],
    ["a known code", app_error("INVALID_PASSWORD"), ar.errors.INVALID_PASSWORD, ar.errors.INVALID_PASSWORD],
    ["an unknown code", app_error("SOMETHING_ELSE"), FALLBACK, FALLBACK],
    ["a message that is not a text", { code: "CASE_NOT_FOUND", message: 5 }, FALLBACK, FALLBACK],
    ["no code", { message: "x" }, FALLBACK, FALLBACK],
    ["null", null, FALLBACK, FALLBACK],
    ["the page's session error", { code: "APP_LOCKED", message: "Session changed.", details: null }, ar.errors.APP_LOCKED, ar.errors.APP_LOCKED],
  ])("%s", (_label, error, for_text, or_fallback_text) => {
    expect(error_message_for(error, FALLBACK)).toBe(for_text);
    expect(error_message_or_fallback(error, FALLBACK)).toBe(or_fallback_text);
  });

  it("uses the active language's text", async () => {
    await i18n.changeLanguage("en");
    expect(error_message_for(app_error("CASE_ARCHIVED"), FALLBACK)).toBe(en.errors.CASE_ARCHIVED);
  });

  it("recognises a cancelled dialog", () => {
    expect(is_cancelled(app_error("OPERATION_CANCELLED"))).toBe(true);
    expect(is_cancelled(app_error("OPERATION_FAILED"))).toBe(false);
    expect(is_cancelled("OPERATION_CANCELLED")).toBe(false);
  });

  it("reads duplicate candidates only for probable duplicates", () => {
    const candidates = [{ id: "1", fullName: "أحمد", primaryPhone: null }];
    expect(duplicate_candidates({ ...app_error("CLIENT_PROBABLE_DUPLICATE"), details: candidates })).toEqual(candidates);
    expect(duplicate_candidates(app_error("CLIENT_PROBABLE_DUPLICATE"))).toEqual([]);
    expect(duplicate_candidates({ ...app_error("VALIDATION_FAILED"), details: candidates })).toEqual([]);
    expect(parse_command_error(app_error("CLIENT_PROBABLE_DUPLICATE"))?.code).toBe("CLIENT_PROBABLE_DUPLICATE");
  });
});
