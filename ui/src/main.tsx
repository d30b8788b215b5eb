import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@/lib/i18n";
import { AppRoot } from "@/app/app-root";
import "./styles.css";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
