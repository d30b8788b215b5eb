// The gate's requests: the rules of their forms, and the vault mutations with
// what each of them invalidates. The mutations share one key prefix, so a
// screen is busy while any of them runs, whichever screen started it.

import { z } from "zod";
import { CommandClient } from "@/lib/commands/client";
import { useRefreshAfter, useWrite } from "@/lib/commands/write";
import { receive_new_password } from "@/lib/commands/new-password";
import { receive_recovery_key } from "@/lib/commands/recovery-key";
import type { Language } from "@/lib/commands/types";
import { MIN_PASSWORD_LENGTH } from "@/lib/forms/password";

// The forms' rules. Each message is the locale key of the text shown under the
// field; passwords are counted as typed and never trimmed.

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

export const GATE_MUTATION_KEY = ["gate"] as const;

/** A gate step changes the vault's status: the step settles once the status is read again. */
const STATUS_CHANGES = { changes: () => ({ kind: "status" }) as const, wait: true };

/** Reads the vault's status again (after a step whose own mutation has been reset). */
export function useStatusRefresh() {
  const refresh = useRefreshAfter();
  return () => refresh({ kind: "status" });
}

export interface SetupRequest {
  fullName: string;
  password: string;
  language: Language;
}

export function useSetupMutation() {
  // The set-up input carries no lock timeout: the back end's default applies.
  return useWrite((request: SetupRequest) => receive_recovery_key(() => CommandClient.initialize(request)), {
    ...STATUS_CHANGES,
    mutationKey: [...GATE_MUTATION_KEY, "setup"],
  });
}

export function useUnlockMutation() {
  return useWrite((password: string) => CommandClient.unlock(password), { ...STATUS_CHANGES, mutationKey: [...GATE_MUTATION_KEY, "unlock"] });
}

export function useRecoverMutation() {
  return useWrite(
    ({ recoveryKey, password }: { recoveryKey: string; password: string }) => receive_new_password(() => CommandClient.recover(recoveryKey, password)),
    { ...STATUS_CHANGES, mutationKey: [...GATE_MUTATION_KEY, "recover"] },
  );
}
