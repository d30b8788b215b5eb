import { afterEach, beforeAll } from "vitest";
import { cleanup, configure } from "@testing-library/react";
import { i18n } from "@/lib/i18n";
import { uninstall_fake_shell } from "./fake-shell";

// What a test waits for comes at once on an idle machine, but can take seconds
// on a loaded or two-core one: a wait that runs out is no verdict on the page.
configure({ asyncUtilTimeout: 10_000 });

// jsdom has no layout: scrolling is a no-op here.
beforeAll(() => {
  window.scrollTo = () => undefined;
});

afterEach(async () => {
  cleanup();
  uninstall_fake_shell();
  if (i18n.language !== "ar") await i18n.changeLanguage("ar");
  document.documentElement.setAttribute("data-theme", "system");
  document.documentElement.removeAttribute("data-color-scheme");
  window.history.replaceState(null, "", "/");
});
