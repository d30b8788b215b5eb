import { describe, expect, it } from "vitest";
import css from "./styles.css?raw";

// The palettes of the style sheet: every rule that sets the page's colours.
function palettes(): Array<[string, Map<string, string>]> {
  const rules = css.replace(/\/\*[\s\S]*?\*\//g, "");
  return [...rules.matchAll(/([^{}]+)\{([^{}]*--background:[^{}]*)\}/g)].map(([, selector, body]) => [
    selector!.trim().replace(/\s+/g, " "),
    new Map([...body!.matchAll(/--([\w-]+):\s*(#[0-9a-f]{6})/gi)].map(([, name, value]) => [name!, value!.toLowerCase()])),
  ]);
}

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255).map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light! + 0.05) / (dark! + 0.05);
}

// A focus ring must stand out from what it is drawn on by at least 3:1.
const RINGS: Array<[ring: string, surface: string]> = [
  ["ring", "background"],
  ["ring", "card"],
  ["ring", "muted"],
  ["sidebar-ring", "sidebar"],
  ["sidebar-ring", "sidebar-accent"],
];

describe("style sheet palettes", () => {
  it("has one light and one dark palette", () => {
    expect(palettes().map(([selector]) => selector)).toEqual([':root, [data-color-scheme="light"]', '[data-color-scheme="dark"]']);
  });

  it.each(palettes())("%s: focus rings have at least 3:1 against their surfaces", (_selector, colours) => {
    for (const [ring, surface] of RINGS) {
      const ratio = contrast(colours.get(ring)!, colours.get(surface)!);
      expect([ring, surface, ratio >= 3]).toEqual([ring, surface, true]);
    }
  });
});
