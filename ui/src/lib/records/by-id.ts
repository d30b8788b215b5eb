// Records of one answer by their id. The map is made once per answer (the
// list the query holds) and shared by every screen that reads the same list;
// a new answer is a new list and gets its own map.

import type { Id } from "@/lib/commands/types";

const maps = new WeakMap<readonly { id: Id }[], ReadonlyMap<Id, unknown>>();
const NONE: ReadonlyMap<Id, never> = new Map<Id, never>();

export function by_id<T extends { id: Id }>(records: readonly T[] | undefined): ReadonlyMap<Id, T> {
  if (!records) return NONE;
  let map = maps.get(records) as ReadonlyMap<Id, T> | undefined;
  if (!map) {
    map = new Map(records.map((record) => [record.id, record]));
    maps.set(records, map);
  }
  return map;
}
