import { useCallback, useRef } from "react";

/**
 * Runs a callback only while no earlier run holds the guard; the callback
 * releases it (or throwing does). A double click then starts one operation.
 */
export function useClickGuard(): (callback: (release: () => void) => unknown) => void {
  const held = useRef(false);
  return useCallback((callback) => {
    if (held.current) return;
    held.current = true;
    const release = () => {
      held.current = false;
    };
    try {
      const result = callback(release);
      if (result instanceof Promise) result.catch(release);
    } catch {
      release();
    }
  }, []);
}
