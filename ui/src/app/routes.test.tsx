import { describe, expect, it, vi } from "vitest";
import { Suspense } from "react";
import { screen } from "@testing-library/react";
import ar from "@/locales/ar.json";
import { install_fake_shell } from "@/testing/fake-shell";
import { render_at } from "@/testing/render";
import { test_query_client } from "@/testing/render";
import { AppRoutes, preload_navigated_screens, ScreenLoading } from "./routes";

function show(path: string, client = test_query_client()) {
  return render_at(
    path,
    <Suspense fallback={<ScreenLoading />}>
      <AppRoutes />
    </Suspense>,
    client,
  );
}

describe("screens loaded on demand", () => {
  it("announce their loading, then show the screen, and once loaded render at once", async () => {
    install_fake_shell().on("power_of_attorney_list", []);
    const first = show("/powers-of-attorney");
    // Nothing of the screen yet: the workspace says it is loading.
    expect(screen.getByRole("status", { name: ar.app.loadingScreen })).toBeTruthy();
    // The first load compiles the screen's modules in the test runner: give it time.
    expect(await screen.findByRole("heading", { level: 1, name: ar.poa.title }, { timeout: 30000 })).toBeTruthy();
    expect(screen.queryByRole("status", { name: ar.app.loadingScreen })).toBeNull();
    first.unmount();

    show("/powers-of-attorney");
    expect(screen.getByRole("heading", { level: 1, name: ar.poa.title })).toBeTruthy();
    expect(screen.queryByRole("status", { name: ar.app.loadingScreen })).toBeNull();
  });
});

describe("the navigation's screens loaded behind the first one", () => {
  it("loads no screen's code while an answer or a write is awaited, then one after the other", async () => {
    const shell = install_fake_shell().hold("case_list").on("case_list", []);
    const client = test_query_client();
    void client.prefetchQuery({ queryKey: ["cases", "list", {}], queryFn: () => shell.bridge.invoke("case_list", {}) });
    const loads: string[] = [];
    const screen_of = (name: string) => ({ preload: async () => void loads.push(name) });
    // The preload looks for a quiet moment on a timer: fake timers run its
    // looks at once, as many as ten seconds of them.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const preload = preload_navigated_screens(client, [screen_of("agenda"), screen_of("tasks")]);
    try {
      await vi.advanceTimersByTimeAsync(10_000);
      expect(client.isFetching()).toBe(1);
      expect(loads).toEqual([]);
      shell.release("case_list");
      await vi.waitFor(() => expect(client.isFetching()).toBe(0));
      await vi.advanceTimersByTimeAsync(10_000);
      await preload.done;
      expect(loads).toEqual(["agenda", "tasks"]);
    } finally {
      preload.stop();
      vi.useRealTimers();
    }
  });

  it("so a screen's first showing draws at once", async () => {
    install_fake_shell().on("case_list", []).on("task_list", []).on("hearing_list", []);
    const client = test_query_client();
    const preload = preload_navigated_screens(client);
    try {
      // The loads compile the screens' modules in the test runner: give them time.
      await Promise.race([preload.done, new Promise((_, reject) => setTimeout(() => reject(new Error("not loaded")), 60000))]);
    } finally {
      preload.stop();
    }
    show("/calendar", client);
    expect(screen.queryByRole("status", { name: ar.app.loadingScreen })).toBeNull();
    expect(screen.getByRole("heading", { level: 1, name: ar.agenda.title })).toBeTruthy();
  }, 90000);
});
