import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@/lib/i18n";
import { AppRoot } from "@/app/app-root";
import { show_theme } from "@/app/use-theme";
import "./styles.css";

// The palette of the preference from the first frame; the settings' choice
// follows once they are read.
show_theme("system");

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
