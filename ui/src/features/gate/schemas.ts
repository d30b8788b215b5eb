// Rules of the gate forms. Each message is the locale key of the text shown
// under the field; passwords are counted as typed and never trimmed.

import { z } from "zod";
import { MIN_PASSWORD_LENGTH } from "@/lib/forms/password";

export { MIN_PASSWORD_LENGTH };

export const new_password = z.string().min(MIN_PASSWORD_LENGTH, "gate.passwordTooShort");

function confirmed<T extends { password: string; confirmPassword: string }>(values: T, context: z.RefinementCtx): void {
  if (values.confirmPassword !== values.password) {
    context.addIssue({ code: "custom", path: ["confirmPassword"], message: "gate.passwordMismatch" });
  }
}

const new_password_pair = { password: new_password, confirmPassword: z.string() };

export const setup_schema = z
  .object({ fullName: z.string().trim().min(1, "forms.required"), ...new_password_pair })
  .superRefine(confirmed);

export const unlock_schema = z.object({
  password: z.string().min(1, "forms.required"),
});

export const recovery_schema = z
  .object({ recoveryKey: z.string().trim().min(1, "forms.required"), ...new_password_pair })
  .superRefine(confirmed);

export type SetupValues = z.input<typeof setup_schema>;
export type UnlockValues = z.input<typeof unlock_schema>;
export type RecoveryValues = z.input<typeof recovery_schema>;
