// Rules of the settings forms. Each message is the locale key of the text
// shown for it.

import { z } from "zod";
import { MIN_PASSWORD_LENGTH } from "@/lib/forms/password";

export const settings_schema = z.object({
  language: z.enum(["ar", "en"]),
  theme: z.enum(["system", "light", "dark"]),
  dateFormat: z.enum(["dd/MM/yyyy", "yyyy-MM-dd"]),
  weekStartsOn: z.number().int().min(0).max(6),
  lockTimeoutMinutes: z.number().int().min(1).max(1440),
  keepRunningInTray: z.boolean(),
});

export const profile_schema = z.object({
  fullName: z.string().trim().min(1, "forms.required"),
  barNumber: z.string(),
  phone: z.string(),
  officeAddress: z.string(),
});

export const password_change_schema = z
  .object({
    current: z.string().min(1, "forms.required"),
    next: z.string().min(MIN_PASSWORD_LENGTH, "gate.passwordTooShort"),
    confirm: z.string(),
  })
  .superRefine((values, context) => {
    if (values.confirm !== values.next) {
      context.addIssue({ code: "custom", path: ["confirm"], message: "gate.passwordMismatch" });
    }
  });

export type SettingsFormValues = z.infer<typeof settings_schema>;
export type ProfileFormValues = z.input<typeof profile_schema>;
export type PasswordChangeValues = z.input<typeof password_change_schema>;
