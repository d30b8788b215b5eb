import { replaceEqualDeep } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";
import { test_query_client } from "@/testing/render";
import { share_answer } from "./share-answer";

// Which parts of a result are the held ones: "held" where the part is the
// held object itself, else the same walk over its items or fields.
function sharing(result: unknown, held: unknown): unknown {
  if (result === held && typeof result === "object" && result !== null) return "held";
  if (Array.isArray(result)) return result.map((item, index) => sharing(item, Array.isArray(held) ? held[index] : undefined));
  if (typeof result === "object" && result !== null) {
    const fields = held !== null && typeof held === "object" ? (held as Record<string, unknown>) : {};
    return Object.fromEntries(Object.entries(result).map(([key, value]) => [key, sharing(value, fields[key])]));
  }
  return result;
}

const task = (id: string, completed = false) => ({ id, title: `task ${id}`, dueDate: "2026-03-10", completed, caseId: null, details: null });

describe("an answer read again", () => {
  // Each case: what was held, and the new answer.
  const cases: Array<[string, unknown, () => unknown]> = [
    ["the same list", [task("a"), task("b")], () => [task("a"), task("b")]],
    ["one record changed", [task("a"), task("b"), task("c")], () => [task("a"), task("b", true), task("c")]],
    ["a record added at the end", [task("a")], () => [task("a"), task("b")]],
    ["a record gone", [task("a"), task("b")], () => [task("a")]],
    ["records moved", [task("a"), task("b")], () => [task("b"), task("a")]],
    ["an empty list", [], () => []],
    ["a list that empties", [task("a")], () => []],
    ["nothing held", undefined, () => [task("a")]],
    ["a summary with lists inside", { today: [task("a")], overdue: [task("b")], count: 2 }, () => ({ today: [task("a")], overdue: [task("b", true)], count: 2 })],
    ["a field added", { a: 1 }, () => ({ a: 1, b: null })],
    ["a field gone", { a: 1, b: 2 }, () => ({ a: 1 })],
    ["a field that turns null", { a: { x: 1 }, b: [1] }, () => ({ a: null, b: [1] })],
    ["a list in place of a record", { a: { 0: "x" } }, () => ({ a: ["x"] })],
    ["a text in place of a list", [task("a")], () => "none"],
    ["equal texts and numbers", ["x", 1, true, null], () => ["x", 1, true, null]],
  ];

  it.each(cases)("%s keeps the same parts as React Query's own sharing", (_, held, answer) => {
    const ours = share_answer(held, answer());
    const theirs = replaceEqualDeep(held, answer());
    expect(ours).toEqual(answer());
    expect(sharing(ours, held)).toEqual(sharing(theirs, held));
  });

  it("is the held list itself when a large list is read again unchanged, and shares every record but the changed one", () => {
    const held = Array.from({ length: 50_000 }, (_, i) => task(String(i)));
    expect(share_answer(held, held.map((item) => ({ ...item })))).toBe(held);
    const next = held.map((item) => ({ ...item }));
    next[20_000] = task("20000", true);
    const shared = share_answer(held, next) as typeof held;
    expect(shared).not.toBe(held);
    expect(shared[20_000]).toEqual(task("20000", true));
    expect(shared.filter((item, index) => item === held[index])).toHaveLength(49_999);
  });

  it("is what the page's queries use: a refetch with the same answer leaves the held data in place", async () => {
    const client = test_query_client();
    const key = ["tasks", "list", {}];
    const held = () => client.getQueryData<Array<ReturnType<typeof task>>>(key)!;
    const options = { queryKey: key, queryFn: () => Promise.resolve([task("a"), task("b"), task("c")]) };
    await client.fetchQuery(options);
    const first = held();
    await client.fetchQuery({ ...options, staleTime: 0 });
    expect(held()).toBe(first);
    client.setQueryData(key, [{ ...first[0]! }, task("b", true), first[2]]);
    expect(held()[0]).toBe(first[0]);
    expect(held()[1]).toEqual(task("b", true));
  });
});
