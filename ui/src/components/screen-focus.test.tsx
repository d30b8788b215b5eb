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

  // The search palette opened while the new screen was still loading: its
  // heading arriving (or already there) must not pull the focus out of it,
  // or the lawyer's typing lands on the heading. A dialog already closing
  // (no longer data-open) is left as the user left it: the heading takes the focus.
  it.each([
    { when: "the heading arrives after the dialog opened", heading_first: false, open: true, heading_focused: false },
    { when: "the heading is there when the screen is focused", heading_first: true, open: true, heading_focused: false },
    { when: "the dialog is closing", heading_first: false, open: false, heading_focused: true },
  ])("with a dialog over the page, $when", async ({ heading_first, open, heading_focused }) => {
    const main = document.createElement("main");
    main.innerHTML = heading_first ? `<h1>القضية</h1>` : `<p role="status">…</p>`;
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    if (open) dialog.setAttribute("data-open", "");
    dialog.innerHTML = `<input aria-label="search">`;
    document.body.append(main, dialog);
    try {
      const input = dialog.querySelector("input") as HTMLInputElement;
      input.focus();
      const stop = focus_screen(main);
      if (!heading_first) main.innerHTML = `<section><h1>القضية</h1></section>`;
      const heading = main.querySelector("h1") as HTMLElement;
      if (heading_focused) {
        await waitFor(() => expect(document.activeElement).toBe(heading));
      } else {
        // The observer runs after the mutation: give it its turn first.
        await new Promise((resolve) => setTimeout(resolve, 0));
        expect(document.activeElement).toBe(input);
      }
      stop();
    } finally {
      main.remove();
      dialog.remove();
    }
  });
});
