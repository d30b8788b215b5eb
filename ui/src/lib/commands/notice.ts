// A page-wide notice that outlives the screen that raised it. A lock can take
// the page to the unlock screen before the user has learnt what a command
// changed; the notice is kept here and shown wherever the user then is.

import { useSyncExternalStore } from "react";

export interface Notice {
  raised(): boolean;
  raise(): void;
  clear(): void;
  subscribe(listener: () => void): () => void;
}

export function create_notice(): Notice {
  let raised = false;
  const listeners = new Set<() => void>();
  const set = (value: boolean) => {
    if (raised === value) return;
    raised = value;
    for (const listener of listeners) listener();
  };
  return {
    raised: () => raised,
    raise: () => set(true),
    clear: () => set(false),
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useNotice(notice: Notice): boolean {
  return useSyncExternalStore(notice.subscribe, notice.raised);
}
