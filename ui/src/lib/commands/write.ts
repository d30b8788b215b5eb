// The one way a write reaches the cache: a mutation declares what it changed
// (`changes`), and the central rules (`invalidate_after_write`) mark those
// queries stale once it succeeds. `keep` stores what the answer already says
// (a record as written) before anything is read again.

import { useMutation, useQueryClient, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { invalidate_after_write, type WriteOperation } from "./cache";

export type Changes = WriteOperation | ReadonlyArray<WriteOperation>;

export interface WriteOptions<A, R> {
  /** What the write changed, from its answer and its argument. */
  changes: (result: R, argument: A) => Changes;
  /**
   * Puts the answer in place before the stale queries are read again. The
   * queries it returns now hold what reading them again would answer, and are
   * left out of the reads.
   */
  keep?: (client: QueryClient, result: R, argument: A) => void | ReadonlyArray<QueryKey>;
  /** The mutation settles only once every stale query has been read again. */
  wait?: boolean;
  mutationKey?: readonly unknown[];
}

export function useWrite<A, R>(write: (argument: A) => Promise<R>, { changes, keep, wait = false, mutationKey }: WriteOptions<A, R>) {
  const client = useQueryClient();
  return useMutation({
    mutationKey,
    mutationFn: write,
    onSuccess: (result: R, argument: A) => {
      const kept = keep?.(client, result, argument);
      const refreshed = invalidate_after_write(client, changes(result, argument), kept ?? []);
      return wait ? refreshed : undefined;
    },
  });
}

/** For a step that is no mutation of its own (a flow finishing): marks stale what it changed. */
export function useRefreshAfter() {
  const client = useQueryClient();
  return (changes: Changes) => invalidate_after_write(client, changes);
}
