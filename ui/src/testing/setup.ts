import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { i18n } from "@/lib/i18n";
import { uninstall_fake_shell } from "./fake-shell";

afterEach(async () => {
  cleanup();
  uninstall_fake_shell();
  if (i18n.language !== "ar") await i18n.changeLanguage("ar");
});
