import { useEffect, useState } from "react";

/** The value once it has stayed unchanged for `delay_ms`. */
export function useDebouncedValue<T>(value: T, delay_ms = 250): T {
  const [debounced, set_debounced] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => set_debounced(value), delay_ms);
    return () => clearTimeout(timer);
  }, [value, delay_ms]);
  return debounced;
}
