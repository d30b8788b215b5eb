// The global search: the hits of a settled query, in the back end's order
// (cases, then clients, then powers of attorney).

import { useQuery } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { QUERY_DEBOUNCE_MS } from "@/lib/records/query-input";
import { useDebouncedValue } from "@/lib/use-debounced-value";

/**
 * The hits of the trimmed query once it has rested 250 ms; nothing is asked
 * for an empty query. `settled` is false while the typed text has not yet
 * been asked for, so the palette never shows an old answer as the new one.
 */
export function useGlobalSearch(query: string) {
  const trimmed = query.trim();
  const debounced = useDebouncedValue(trimmed, QUERY_DEBOUNCE_MS);
  const result = useQuery({
    queryKey: QUERY_KEYS.searchResults(debounced),
    queryFn: () => CommandClient.searchGlobal(debounced),
    enabled: debounced !== "",
  });
  return { ...result, waiting: trimmed !== debounced };
}
