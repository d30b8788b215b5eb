// An answer read again keeps the parts that did not change: every record
// equal to the one held is the held object, and a list or a record with
// nothing changed is the held one itself, so what draws it sees no change.
//
// React Query's own sharing does the same, but it takes an array for one only
// after listing its keys (`Object.keys`), which makes a text of every index:
// on a large office's list of every task (200,000) that was two such lists
// per comparison, and most of a quarter of a second each time a ticked task
// was put in its place. An answer is parsed JSON, or a list the page copied
// from one, so every array is a plain one and is compared item by item.

const MAX_DEPTH = 500;

function is_plain_object(value: unknown): value is Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value) as object | null;
  return prototype === null || prototype === Object.prototype;
}

/**
 * `next`, with every part deeply equal to the one of `held` replaced by that
 * part. A copy is made only from the first part that differs: an answer read
 * again unchanged (most are) makes no new list or record at all.
 */
export function share_answer(held: unknown, next: unknown, depth = 0): unknown {
  if (held === next) return held;
  if (depth > MAX_DEPTH) return next;
  if (Array.isArray(held) && Array.isArray(next)) {
    let copy: unknown[] | null = null;
    for (let index = 0; index < next.length; index++) {
      const shared = index < held.length ? share_answer(held[index], next[index], depth + 1) : next[index];
      // Every item before this one is the held one.
      if (copy === null && (index >= held.length || shared !== held[index])) copy = held.slice(0, index);
      if (copy !== null) copy.push(shared);
    }
    if (copy !== null) return copy;
    return held.length === next.length ? held : held.slice(0, next.length);
  }
  if (!is_plain_object(held) || !is_plain_object(next)) return next;
  const keys = Object.keys(next);
  let copy: Record<string, unknown> | null = null;
  for (let index = 0; index < keys.length; index++) {
    const key = keys[index]!;
    const had = Object.hasOwn(held, key);
    const shared = had ? share_answer(held[key], next[key], depth + 1) : next[key];
    if (copy === null && (!had || shared !== held[key])) copy = fields_of(held, keys, index);
    if (copy !== null) copy[key] = shared;
  }
  if (copy !== null) return copy;
  return Object.keys(held).length === keys.length ? held : fields_of(held, keys, keys.length);
}

/** The held values of the first `count` of `keys`, in their order. */
function fields_of(held: Record<string, unknown>, keys: readonly string[], count: number): Record<string, unknown> {
  const copy: Record<string, unknown> = {};
  for (let index = 0; index < count; index++) copy[keys[index]!] = held[keys[index]!];
  return copy;
}
