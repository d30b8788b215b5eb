import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { install_fake_shell } from "@/testing/fake-shell";
import { CommandClient } from "./client";
import { bump_session_generation } from "./invoke";
import { answer_records, LONG_ANSWER_RECORDS, LONG_ANSWER_WAIT_LIMIT_MS } from "./long-answer";

const tasks = (count: number) => Array.from({ length: count }, (_, i) => ({ id: `t${i}` }));

describe("answer_records", () => {
  it.each([
    ["a list", tasks(3), 3],
    ["an empty list", [], 0],
    ["an answer made of lists", { todayHearings: tasks(2), todayTasks: tasks(4), overdueTasks: [], upcomingHearings: tasks(1) }, 7],
    ["a record, its lists' items counted and not its own fields", { id: "c1", clients: tasks(2), name: "x" }, 2],
    ["a record without lists", { id: "c1" }, 0],
    ["nothing", null, 0],
    ["a text", "saved", 0],
  ])("%s", (_what, answer, records) => {
    expect(answer_records(answer)).toBe(records);
  });
});

describe("a long answer through invoke_command", () => {
  // The window's frames, run by the test.
  let frames: Array<() => void>;
  beforeEach(() => {
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (run: () => void) => frames.push(run));
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const draw_frame = () => {
    const due = frames;
    frames = [];
    for (const run of due) run();
  };
  /** The microtasks and tasks queued so far, run: what the page would do before the next frame. */
  const settle_tasks = () => new Promise((resolve) => setTimeout(resolve, 20));

  function watched<T>(answer: Promise<T>) {
    const seen = { done: false, value: undefined as T | undefined, error: undefined as unknown };
    answer.then(
      (value) => Object.assign(seen, { done: true, value }),
      (error: unknown) => Object.assign(seen, { done: true, error }),
    );
    return seen;
  }

  it("is handed on only after the next frame is drawn, as it came", async () => {
    const list = tasks(LONG_ANSWER_RECORDS);
    install_fake_shell().on("task_list", list);
    const seen = watched(CommandClient.taskList({ view: "ALL", referenceDate: "2026-10-03" }));
    await settle_tasks();
    expect(seen.done).toBe(false);
    expect(frames).toHaveLength(1);
    draw_frame();
    await settle_tasks();
    expect(seen).toMatchObject({ done: true, error: undefined });
    expect(seen.value).toBe(list);
  });

  it.each([
    ["a list one record short", () => CommandClient.taskList({ view: "ALL", referenceDate: "2026-10-03" }), "task_list", tasks(LONG_ANSWER_RECORDS - 1)],
    ["an answer made of short lists", () => CommandClient.dashboardSummary("2026-10-03"), "dashboard_get_summary", { todayHearings: tasks(10), todayTasks: tasks(10), overdueTasks: [], upcomingHearings: [] }],
    ["a write's record", () => CommandClient.taskComplete("t1"), "task_complete", { id: "t1" }],
  ])("%s is handed on at once, with no frame asked for", async (_what, send, cmd, answer) => {
    install_fake_shell().on(cmd, answer);
    await expect(send()).resolves.toBe(answer);
    expect(frames).toHaveLength(0);
  });

  it("waits for an answer made of lists that hold that many records together", async () => {
    const half = LONG_ANSWER_RECORDS / 2;
    const summary = { todayHearings: [], todayTasks: tasks(half), overdueTasks: tasks(half), upcomingHearings: [] };
    install_fake_shell().on("dashboard_get_summary", summary);
    const seen = watched(CommandClient.dashboardSummary("2026-10-03"));
    await settle_tasks();
    expect(seen.done).toBe(false);
    draw_frame();
    await settle_tasks();
    expect(seen.value).toBe(summary);
  });

  it("is handed on at once while the page is hidden", async () => {
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    const list = tasks(LONG_ANSWER_RECORDS);
    install_fake_shell().on("task_list", list);
    await expect(CommandClient.taskList({ view: "ALL", referenceDate: "2026-10-03" })).resolves.toBe(list);
    expect(frames).toHaveLength(0);
  });

  it("is handed on at the wait's limit when no frame comes", async () => {
    // The timers only: the frames stay the test's, which draws none.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    install_fake_shell().on("task_list", tasks(LONG_ANSWER_RECORDS));
    const seen = watched(CommandClient.taskList({ view: "ALL", referenceDate: "2026-10-03" }));
    await vi.advanceTimersByTimeAsync(LONG_ANSWER_WAIT_LIMIT_MS - 1);
    expect(seen.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(seen).toMatchObject({ done: true, error: undefined });
    expect(seen.value).toHaveLength(LONG_ANSWER_RECORDS);
  });

  it("is dropped when the session changes while it waits", async () => {
    install_fake_shell().on("task_list", tasks(LONG_ANSWER_RECORDS));
    const seen = watched(CommandClient.taskList({ view: "ALL", referenceDate: "2026-10-03" }));
    await settle_tasks();
    bump_session_generation();
    draw_frame();
    await settle_tasks();
    expect(seen).toMatchObject({ done: true, value: undefined, error: { code: "APP_LOCKED" } });
  });
});
