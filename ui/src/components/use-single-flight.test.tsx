import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { app_error } from "@/testing/fake-shell";
import { useSingleFlight } from "./use-single-flight";

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe("useSingleFlight", () => {
  it("starts nothing while an operation runs, and is busy until it ends", async () => {
    const { result } = renderHook(() => useSingleFlight());
    const first = deferred();
    let started = 0;
    let running: Promise<void>;
    act(() => {
      running = result.current.run(() => {
        started += 1;
        return first.promise;
      });
      void result.current.run(async () => {
        started += 1;
      });
    });
    expect(started).toBe(1);
    expect(result.current.busy).toBe(true);
    expect(result.current.running()).toBe(true);
    await act(async () => {
      first.resolve();
      await running;
    });
    expect(result.current.busy).toBe(false);
    expect(result.current.running()).toBe(false);
    await act(() => result.current.run(async () => void (started += 1)));
    expect(started).toBe(2);
  });

  it.each([
    { what: "a failure shows", thrown: new Error("disk full"), shown: true, forgotten: false },
    { what: "a closed dialog is no failure", thrown: app_error("OPERATION_CANCELLED"), shown: false, forgotten: false },
    { what: "a forgotten run's failure changes nothing", thrown: new Error("disk full"), shown: false, forgotten: true },
  ])("$what", async ({ thrown, shown, forgotten }) => {
    const { result } = renderHook(() => useSingleFlight());
    const work = deferred();
    let seen_current: (() => boolean) | null = null;
    let running: Promise<void>;
    act(() => {
      running = result.current.run((current) => {
        seen_current = current;
        return work.promise;
      });
    });
    if (forgotten) act(() => result.current.forget());
    await act(async () => {
      work.reject(thrown);
      await running;
    });
    expect(seen_current!()).toBe(!forgotten);
    expect(result.current.failure).toEqual(shown ? { value: thrown } : null);
    // A forgotten run leaves the busy state to whoever forgot it; the guard itself is free again.
    expect(result.current.running()).toBe(false);
  });

  it("forgets what still runs when the screen goes away", async () => {
    const { result, unmount } = renderHook(() => useSingleFlight());
    const work = deferred();
    let seen_current: (() => boolean) | null = null;
    act(() => {
      void result.current.run((current) => {
        seen_current = current;
        return work.promise;
      });
    });
    unmount();
    expect(seen_current!()).toBe(false);
  });
});
