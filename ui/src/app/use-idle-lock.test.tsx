import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook } from "@testing-library/react";
import { useIdleLock } from "./use-idle-lock";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const MINUTE = 60_000;

describe("useIdleLock", () => {
  it("locks after the timeout without input, and input restarts the wait", () => {
    const lock = vi.fn();
    renderHook(() => useIdleLock(5, lock));
    act(() => vi.advanceTimersByTime(4 * MINUTE));
    fireEvent.keyDown(window, { key: "a" });
    act(() => vi.advanceTimersByTime(4 * MINUTE));
    fireEvent.pointerDown(window);
    act(() => vi.advanceTimersByTime(4 * MINUTE));
    fireEvent.wheel(window);
    act(() => vi.advanceTimersByTime(4 * MINUTE + 59_000));
    expect(lock).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1_000));
    expect(lock).toHaveBeenCalledTimes(1);
  });

  it("counts a scroll inside an inner panel as input", () => {
    const lock = vi.fn();
    function Panel() {
      useIdleLock(5, lock);
      return <div data-testid="panel" style={{ overflow: "auto" }} />;
    }
    const { getByTestId } = render(<Panel />);
    act(() => vi.advanceTimersByTime(4 * MINUTE));
    fireEvent.scroll(getByTestId("panel"));
    act(() => vi.advanceTimersByTime(4 * MINUTE));
    expect(lock).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(MINUTE));
    expect(lock).toHaveBeenCalledTimes(1);
  });

  it("locks within about a second of waking from a ten-second sleep, once", async () => {
    let finish: () => void = () => undefined;
    const lock = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    renderHook(() => useIdleLock(30, lock));
    act(() => vi.advanceTimersByTime(3_000));
    vi.setSystemTime(Date.now() + 10_000);
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(lock).toHaveBeenCalledTimes(1);
    vi.setSystemTime(Date.now() + 10_000);
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(lock).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    vi.setSystemTime(Date.now() + 10_000);
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(lock).toHaveBeenCalledTimes(2);
  });

  it("does not take a page busy for seconds for a sleep", () => {
    const lock = vi.fn();
    let monotonic = 0;
    const now = vi.spyOn(performance, "now").mockImplementation(() => monotonic);
    try {
      renderHook(() => useIdleLock(30, lock));
      act(() => vi.advanceTimersByTime(3_000));
      // Ten seconds pass on both clocks before the next check can run.
      monotonic += 10_000;
      vi.setSystemTime(Date.now() + 10_000);
      act(() => vi.advanceTimersByTime(1_000));
      expect(lock).not.toHaveBeenCalled();
      // The same gap seen by the wall clock alone is a sleep.
      vi.setSystemTime(Date.now() + 10_000);
      act(() => vi.advanceTimersByTime(1_000));
      expect(lock).toHaveBeenCalledTimes(1);
    } finally {
      now.mockRestore();
    }
  });

  it("restarts with a new timeout and stops when removed", () => {
    const lock = vi.fn();
    const { rerender, unmount } = renderHook(({ minutes }) => useIdleLock(minutes, lock), { initialProps: { minutes: 10 } });
    act(() => vi.advanceTimersByTime(4 * MINUTE));
    rerender({ minutes: 5 });
    act(() => vi.advanceTimersByTime(4 * MINUTE));
    expect(lock).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(MINUTE));
    expect(lock).toHaveBeenCalledTimes(1);
    unmount();
    act(() => vi.advanceTimersByTime(60 * MINUTE));
    expect(lock).toHaveBeenCalledTimes(1);
  });
});
