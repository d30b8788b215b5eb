// How a failed command becomes a text. Screens never show a raw code: they show
// what these helpers return, or a text of their own.

import { i18n } from "@/lib/i18n";
import type { ClientDuplicateCandidate, CommandErrorBody } from "./types";

export const KNOWN_ERROR_CODES: ReadonlySet<string> = new Set([
  "DELETION_NOT_ARCHIVED",
  "DELETION_SHARED_INTEGRITY",
  "DELETION_PREVIEW_EXPIRED",
  "OPERATION_BUSY",
  "EXPENSE_HAS_ATTACHMENTS",
  "INVALID_PASSWORD",
  "APP_LOCKED",
  "ALREADY_INITIALIZED",
  "RECOVERY_KEY_INVALID",
  "BACKUP_CORRUPTED",
  "BACKUP_KEY_MISMATCH",
  "BACKUP_NEWER_VERSION",
  "BACKUP_MISSING",
  "LEGACY_DATA_MIGRATION_REQUIRED",
  "VAULT_INTERRUPTED",
  "VAULT_MISSING",
  "VAULT_INCOMPLETE",
  "VAULT_CORRUPT",
  "VAULT_NEWER_SCHEMA",
  "VALIDATION_FAILED",
  "CLIENT_NOT_FOUND",
  "CASE_NOT_FOUND",
  "POWER_OF_ATTORNEY_NOT_FOUND",
  "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY",
  "LINK_CASE_OR_CLIENT",
  "HEARING_NOT_FOUND",
  "CLIENT_PROBABLE_DUPLICATE",
  "CLIENT_NUMBER_TAKEN",
  "CASE_NUMBER_TAKEN",
  "POWER_OF_ATTORNEY_NUMBER_TAKEN",
  "CASE_CLIENT_HAS_PAYMENTS",
  "CLIENT_ARCHIVED",
  "CASE_ARCHIVED",
  "CASE_MUST_HAVE_CLIENT",
  "TASK_NOT_FOUND",
  "ATTACHMENT_SOURCE_MISSING",
  "ATTACHMENT_NOT_FOUND",
  "PAYMENT_NOT_FOUND",
  "EXPENSE_NOT_FOUND",
  "OPERATION_FAILED",
  "OPERATION_CANCELLED",
]);

/** The error object of a failed command when it is one the page recognises. */
export function parse_command_error(error: unknown): CommandErrorBody | undefined {
  if (typeof error !== "object" || error === null) return undefined;
  const { code, message } = error as Record<string, unknown>;
  if (typeof message !== "string" || typeof code !== "string") return undefined;
  if (!KNOWN_ERROR_CODES.has(code)) return undefined;
  return error as CommandErrorBody;
}

export function is_cancelled(error: unknown): boolean {
  return parse_command_error(error)?.code === "OPERATION_CANCELLED";
}

export function error_message_for(error: unknown, fallback: string): string {
  // Argument errors of the dispatcher arrive as plain texts.
  if (typeof error === "string") return error;
  const parsed = parse_command_error(error);
  if (!parsed) return fallback;
  const key = `errors.${parsed.code}`;
  if (i18n.exists(key)) return i18n.t(key);
  return parsed.message;
}

export function error_message_or_fallback(error: unknown, fallback: string): string {
  const parsed = parse_command_error(error);
  if (!parsed || parsed.code === "OPERATION_FAILED") return fallback;
  return error_message_for(error, fallback);
}

/** The probable duplicates carried by "CLIENT_PROBABLE_DUPLICATE"; empty otherwise. */
export function duplicate_candidates(error: unknown): ClientDuplicateCandidate[] {
  const parsed = parse_command_error(error);
  if (parsed?.code !== "CLIENT_PROBABLE_DUPLICATE") return [];
  return Array.isArray(parsed.details) ? (parsed.details as ClientDuplicateCandidate[]) : [];
}
