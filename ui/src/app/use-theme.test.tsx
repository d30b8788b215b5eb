import { afterEach, describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import type { Theme } from "@/lib/commands/types";
import { useTheme } from "./use-theme";

// The operating system's colour-scheme preference, as matchMedia reports it.
function fake_preference(dark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const list = {
    matches: dark,
    media: "(prefers-color-scheme: dark)",
    addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  };
  window.matchMedia = ((query: string) => {
    expect(query).toBe("(prefers-color-scheme: dark)");
    return list;
  }) as unknown as typeof window.matchMedia;
  return {
    listening: () => listeners.size,
    change(to_dark: boolean) {
      list.matches = to_dark;
      act(() => listeners.forEach((listener) => listener({ matches: to_dark } as MediaQueryListEvent)));
    },
  };
}

const original_match_media = window.matchMedia;
afterEach(() => {
  window.matchMedia = original_match_media;
});

const root = () => [document.documentElement.getAttribute("data-theme"), document.documentElement.getAttribute("data-color-scheme")];

describe("useTheme", () => {
  it.each<[Theme, boolean, string]>([
    ["system", false, "light"],
    ["system", true, "dark"],
    ["light", true, "light"],
    ["dark", false, "dark"],
  ])("%s with a dark preference %s shows the %s palette and keeps the choice", (theme, dark, palette) => {
    fake_preference(dark);
    renderHook(() => useTheme(theme));
    expect(root()).toEqual([theme, palette]);
  });

  it('follows the preference live while "system" is chosen, and no longer once another theme is', () => {
    const preference = fake_preference(false);
    const { rerender, unmount } = renderHook(({ theme }) => useTheme(theme), { initialProps: { theme: "system" as Theme } });
    preference.change(true);
    expect(root()).toEqual(["system", "dark"]);
    preference.change(false);
    expect(root()).toEqual(["system", "light"]);

    rerender({ theme: "dark" });
    expect(preference.listening()).toBe(0);
    preference.change(false);
    expect(root()).toEqual(["dark", "dark"]);

    rerender({ theme: "system" });
    expect(root()).toEqual(["system", "light"]);
    unmount();
    expect(preference.listening()).toBe(0);
  });

  it("shows the light palette where the web view reports no preference", () => {
    // jsdom has no matchMedia; an engine without it has no preference to follow.
    window.matchMedia = undefined as unknown as typeof window.matchMedia;
    renderHook(() => useTheme("system"));
    expect(root()).toEqual(["system", "light"]);
  });
});
