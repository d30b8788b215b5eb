import { useMutation, useQueryClient } from "@tanstack/react-query";
import { CommandClient } from "@/lib/commands/client";
import { reset_to_locked } from "@/lib/commands/cache";

/** Locks the vault; on success the cache keeps nothing of the session. */
export function useLockMutation() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: () => CommandClient.lock(),
    onSuccess: () => reset_to_locked(client),
  });
}
