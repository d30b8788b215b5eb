// The gate screens (set-up, unlock, recovery, restore, recovery key) are built
// in their own step; until then each gate state shows its heading only, so the
// page never pretends to offer what it cannot do yet.

import { useTranslation } from "react-i18next";
import { Card } from "@/components/ui/card";

export type GateScreen = "setup" | "unlock" | "recovery" | "restore" | "recovery-key";

export interface GateCallbacks {
  onSwitchToRecovery(): void;
  onBackToUnlock(): void;
  onSwitchToRestore(): void;
  onLeaveRestore(): void;
  onRestored(): void;
  onSetupSucceeded(recoveryKey: string): void;
  onUnlocked(): void;
  onRecovered(): void;
  onRecoveryKeySaved(): void;
}

const TEXT_KEY: Record<GateScreen, "setup" | "unlock" | "recovery" | "restore" | "recoveryKey"> = {
  setup: "setup",
  unlock: "unlock",
  recovery: "recovery",
  restore: "restore",
  "recovery-key": "recoveryKey",
};

export function GateScreens({ screen }: { screen: GateScreen; recoveryKey?: string | null } & GateCallbacks) {
  const { t } = useTranslation();
  const key = TEXT_KEY[screen];
  return (
    <main className="flex min-h-full items-center justify-center p-6" data-gate={screen}>
      <Card className="w-full max-w-md">
        <p className="text-sm font-semibold text-primary">{t(`gate.kicker.${key}`)}</p>
        <h1 className="mt-1 text-2xl font-bold">{t(`gate.title.${key}`)}</h1>
        <p className="mt-2 text-sm text-muted-foreground">{t(`gate.intro.${key}`)}</p>
      </Card>
    </main>
  );
}
