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
