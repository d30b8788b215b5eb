// The page's palette. The settings choose "light", "dark" or "system"; the root
// element carries the choice (data-theme) and the palette in force
// (data-color-scheme, what the style sheet reads), so the style sheet holds
// each palette once. "system" is resolved here from the colour-scheme
// preference and follows it live while it is chosen.

import { useLayoutEffect } from "react";
import type { Theme } from "@/lib/commands/types";

export type ColorScheme = "light" | "dark";

const DARK_PREFERENCE = "(prefers-color-scheme: dark)";

export function resolve_theme(theme: Theme, prefers_dark: boolean): ColorScheme {
  if (theme === "system") return prefers_dark ? "dark" : "light";
  return theme;
}

function dark_preference(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_PREFERENCE) : null;
}

function set_root(theme: Theme, prefers_dark: boolean): void {
  const root = document.documentElement;
  root.setAttribute("data-theme", theme);
  root.setAttribute("data-color-scheme", resolve_theme(theme, prefers_dark));
}

/** Shows a theme at once, without following the preference (for the first paint). */
export function show_theme(theme: Theme): void {
  set_root(theme, dark_preference()?.matches ?? false);
}

/** Shows a theme and, for "system", follows the preference until the returned stop is called. */
export function apply_theme(theme: Theme): () => void {
  const preference = dark_preference();
  set_root(theme, preference?.matches ?? false);
  if (theme !== "system" || !preference) return () => undefined;
  const follow = (event: MediaQueryListEvent) => set_root(theme, event.matches);
  preference.addEventListener("change", follow);
  return () => preference.removeEventListener("change", follow);
}

/** Keeps the root element on the given theme (before the frame is painted). */
export function useTheme(theme: Theme): void {
  useLayoutEffect(() => apply_theme(theme), [theme]);
}
