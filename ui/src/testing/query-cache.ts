import { createElement, type ReactNode } from "react";
import { act, renderHook } from "@testing-library/react";
import { QueryClientProvider, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { test_query_client } from "./render";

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

/**
 * Runs one write of a mutation hook against a cache holding `keys`, and gives
 * the keys it left stale (as stale_keys does).
 */
export async function stale_after_write<A>(use_write: () => { mutateAsync: (argument: A) => Promise<unknown> }, argument: A, keys: QueryKey[]): Promise<string[]> {
  const client = test_query_client();
  seed(client, keys);
  const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
  const { result } = renderHook(use_write, { wrapper });
  await act(() => result.current.mutateAsync(argument));
  return stale_keys(client);
}
