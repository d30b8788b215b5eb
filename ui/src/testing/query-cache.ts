import type { QueryClient, QueryKey } from "@tanstack/react-query";

/** Puts a placeholder under each key, so a test sees which of them a rule marks stale. */
export function seed(client: QueryClient, keys: QueryKey[]): void {
  for (const key of keys) client.setQueryData(key, { seeded: true });
}

/** The keys marked stale, as sorted JSON texts. */
export function stale_keys(client: QueryClient): string[] {
  return client
    .getQueryCache()
    .getAll()
    .filter((q) => q.state.isInvalidated)
    .map((q) => JSON.stringify(q.queryKey))
    .sort();
}
