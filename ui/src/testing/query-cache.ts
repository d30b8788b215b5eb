import { createElement, type ReactNode } from "react";
import { expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { QueryClientProvider, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { install_fake_shell } from "./fake-shell";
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

/** One write of a refresh table: the hook, the command's answer, and the keys (by name) it must leave stale. */
export interface WriteCase<Name extends string> {
  write: string;
  useWrite: () => { mutateAsync: (argument: never) => Promise<unknown> };
  command: string;
  answer: unknown;
  argument?: unknown;
  stale: Name[];
}

/** A test per write: against a cache holding every one of `keys`, exactly the named ones go stale. */
export function each_write_refreshes<K extends Record<string, QueryKey>>(keys: K, cases: Array<WriteCase<Extract<keyof K, string>>>): void {
  it.each(cases)("after $write", async ({ useWrite, command, answer, argument, stale }) => {
    install_fake_shell().on(command, answer);
    const left_stale = await stale_after_write(useWrite, argument as never, Object.values(keys));
    expect(left_stale).toEqual([...new Set(stale)].map((name) => JSON.stringify(keys[name])).sort());
  });
}
