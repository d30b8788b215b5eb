import { describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useDebouncedValue } from "./use-debounced-value";

describe("useDebouncedValue", () => {
  it("passes a value on only after it stayed unchanged for 250 ms", () => {
    vi.useFakeTimers();
    try {
      const { result, rerender } = renderHook(({ value }) => useDebouncedValue(value), { initialProps: { value: "" } });
      rerender({ value: "a" });
      act(() => vi.advanceTimersByTime(200));
      rerender({ value: "ab" });
      act(() => vi.advanceTimersByTime(200));
      expect(result.current).toBe("");
      act(() => vi.advanceTimersByTime(50));
      expect(result.current).toBe("ab");
    } finally {
      vi.useRealTimers();
    }
  });
});
