import { useQuery, type QueryKey } from "@tanstack/react-query";
import type { Id } from "@/lib/commands/types";
import { useDebouncedValue } from "@/lib/use-debounced-value";

/** Typing in a search field reaches the back end once it has rested this long. */
export const QUERY_DEBOUNCE_MS = 250;

/**
 * The list input with its query text as it stood 250 ms ago, so typing asks
 * the back end once per pause; an absent query stays absent.
 */
export function useDebouncedInput<I extends { query?: string | null }>(input: I): I {
  const query = useDebouncedValue(input.query, QUERY_DEBOUNCE_MS);
  return query === undefined ? input : { ...input, query };
}

/**
 * A record list, asked for with the debounced input and cached under its key.
 * `heldIsFresh` draws an answer already held without reading it again when
 * the screen opens; one not held yet, or marked stale by a write, is read.
 */
export function useRecordList<I extends { query?: string | null }, R>(
  input: I,
  key: (input: I) => QueryKey,
  list: (input: I) => Promise<R>,
  options: { heldIsFresh?: boolean } = {},
) {
  const debounced = useDebouncedInput(input);
  return useQuery({ queryKey: key(debounced), queryFn: () => list(debounced), staleTime: options.heldIsFresh ? Infinity : undefined });
}

/** One record by its id; nothing is asked while there is no id. */
export function useRecord<R>(id: Id | undefined, key: (id: Id) => QueryKey, get: (id: Id) => Promise<R>) {
  return useQuery({ queryKey: key(id ?? ""), queryFn: () => get(id ?? ""), enabled: Boolean(id) });
}
