import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "./button";
import { Icon } from "./icon";

type CopyState = "idle" | "copied" | "failed";

async function copy_text(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Fall through to the document's copy command.
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.readOnly = true;
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.select();
  try {
    return typeof document.execCommand === "function" && document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

export function CopyButton({ text, label }: { text: string; label?: string }) {
  const { t } = useTranslation();
  const [state, set_state] = useState<CopyState>("idle");
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    const ok = await copy_text(text);
    set_state(ok ? "copied" : "failed");
    clearTimeout(timer.current);
    timer.current = setTimeout(() => set_state("idle"), 2500);
  };

  const shown = state === "copied" ? t("common.copied") : state === "failed" ? t("common.copyFailed") : t("common.copy");
  return (
    <Button variant="outline" size="sm" onClick={copy} aria-label={state === "idle" ? label : undefined}>
      <Icon name={state === "copied" ? "check" : "copy"} size={16} />
      <span aria-live="polite">{shown}</span>
    </Button>
  );
}
