import { describe, expect, it } from "vitest";
import { Suspense } from "react";
import { screen } from "@testing-library/react";
import ar from "@/locales/ar.json";
import { install_fake_shell } from "@/testing/fake-shell";
import { render_at } from "@/testing/render";
import { AppRoutes, ScreenLoading } from "./routes";

function show(path: string) {
  return render_at(
    path,
    <Suspense fallback={<ScreenLoading />}>
      <AppRoutes />
    </Suspense>,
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
