// The global search: the hits of a settled query, in the back end's order
// (cases, then clients, then powers of attorney), and the page of each hit.

import { useQuery } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { SearchHit } from "@/lib/commands/types";
import { useDebouncedValue } from "@/lib/use-debounced-value";
import { QUERY_DEBOUNCE_MS } from "./query-input";

/** The route of a hit's record. */
export function search_hit_path(hit: SearchHit): string {
  const id = encodeURIComponent(hit.entityId);
  switch (hit.entityType) {
    case "CLIENT":
      return `/clients/${id}`;
    case "CASE":
      return `/cases/${id}`;
    case "POWER_OF_ATTORNEY":
      return `/powers-of-attorney/${id}`;
  }
}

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
