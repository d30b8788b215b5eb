import { useRef, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useScreenFocus } from "@/components/screen-focus";
import { Card } from "@/components/ui/card";
import { Icon } from "@/components/ui/icon";

export type GateTextGroup = "setup" | "unlock" | "recovery" | "restore" | "recoveryKey";

const POINTS = [
  ["shield", "gate.points.encrypted"],
  ["lock", "gate.points.local"],
  ["backup", "gate.points.backup"],
] as const;

/** The brand panel beside the card that holds one gate's form. */
export function GateLayout({ gate, group, children }: { gate: string; group: GateTextGroup; children: ReactNode }) {
  const { t } = useTranslation();
  // The root remounts the layout for every gate: each new gate takes the focus.
  const ref = useRef<HTMLElement>(null);
  useScreenFocus(ref);
  return (
    // Room above the content for the language switcher in the corner: the
    // brand line's height where it stands above the card, more beside it.
    <main ref={ref} className="flex min-h-full items-center justify-center px-6 pt-16 pb-6 compact:px-4 compact:pt-3 compact:pb-4" data-gate={gate}>
      <div className="grid w-full max-w-4xl items-center gap-8 compact:gap-3 roomy:grid-cols-[1fr_1.2fr]">
        <aside className="flex flex-col gap-4 compact:pe-28">
          <div className="flex items-center gap-3">
            <img src="/logo.png" alt={t("app.brandLogoAlt")} className="size-12 rounded-xl compact:size-10" />
            <div>
              <p className="text-xl font-bold compact:text-lg compact:leading-tight">{t("app.brandName")}</p>
              <p className="text-sm text-muted-foreground">{t("app.brandTagline")}</p>
            </div>
          </div>
          <ul className="flex flex-col gap-3 text-sm compact:hidden">
            {POINTS.map(([icon, key]) => (
              <li key={key} className="flex items-start gap-2">
                <Icon name={icon} className="mt-0.5 text-primary" />
                <span>{t(key)}</span>
              </li>
            ))}
          </ul>
        </aside>
        <Card className="flex flex-col gap-4 p-6 compact:gap-3 compact:px-5 compact:py-4">
          <header>
            <p className="text-sm font-semibold text-primary">{t(`gate.kicker.${group}`)}</p>
            <h1 className="mt-1 text-2xl font-bold compact:text-xl">{t(`gate.title.${group}`)}</h1>
            <p className="mt-2 text-sm text-muted-foreground compact:mt-1">{t(`gate.intro.${group}`)}</p>
          </header>
          {children}
        </Card>
      </div>
    </main>
  );
}
