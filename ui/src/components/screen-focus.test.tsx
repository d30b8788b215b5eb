import { describe, expect, it } from "vitest";
import { waitFor } from "@testing-library/react";
import { focus_screen } from "./screen-focus";

describe("the focus on a new screen", () => {
  it("skips the last screen's heading, kept hidden while the new one loads, and takes the new heading when it appears", async () => {
    const main = document.createElement("main");
    main.innerHTML = `<div style="display: none !important"><h1 tabindex="-1">اليوم</h1></div><p role="status">…</p>`;
    document.body.appendChild(main);
    try {
      const old = main.querySelector("h1") as HTMLElement;
      old.focus();
      const stop = focus_screen(main);
      expect(document.activeElement).not.toBe(main.querySelector("p"));
      // The new screen is drawn in place of the old one and the loading line.
      main.innerHTML = `<section><h1>الأجندة</h1></section>`;
      await waitFor(() => expect(document.activeElement).toBe(main.querySelector("h1")));
      stop();
    } finally {
      main.remove();
    }
  });
});
