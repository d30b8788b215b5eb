// The vault mutations of the gate screens. All of them share one key prefix,
// so a screen is busy while any of them runs, whichever screen started it.

import { useMutation, useQueryClient } from "@tanstack/react-query";
import { CommandClient } from "@/lib/commands/client";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { receive_new_password } from "@/lib/commands/new-password";
import { receive_recovery_key } from "@/lib/commands/recovery-key";
import type { Language } from "@/lib/commands/types";

export const GATE_MUTATION_KEY = ["gate"] as const;

export interface SetupRequest {
  fullName: string;
  password: string;
  language: Language;
}

export function useSetupMutation() {
  const client = useQueryClient();
  return useMutation({
    mutationKey: [...GATE_MUTATION_KEY, "setup"],
    // The set-up input carries no lock timeout: the back end's default applies.
    mutationFn: (request: SetupRequest) => receive_recovery_key(() => CommandClient.initialize(request)),
    onSuccess: () => client.invalidateQueries({ queryKey: QUERY_KEYS.appStatus }),
  });
}

export function useUnlockMutation() {
  const client = useQueryClient();
  return useMutation({
    mutationKey: [...GATE_MUTATION_KEY, "unlock"],
    mutationFn: (password: string) => CommandClient.unlock(password),
    onSuccess: () => client.invalidateQueries({ queryKey: QUERY_KEYS.appStatus }),
  });
}

export function useRecoverMutation() {
  const client = useQueryClient();
  return useMutation({
    mutationKey: [...GATE_MUTATION_KEY, "recover"],
    mutationFn: ({ recoveryKey, password }: { recoveryKey: string; password: string }) =>
      receive_new_password(() => CommandClient.recover(recoveryKey, password)),
    onSuccess: () => client.invalidateQueries({ queryKey: QUERY_KEYS.appStatus }),
  });
}
