import { useRef } from "react";
import { useTranslation } from "react-i18next";
import { useScreenFocus } from "@/components/screen-focus";
import { DeveloperContacts } from "@/components/developer-contacts";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { RESTORE_AVAILABLE } from "@/features/gate/restore";
import { error_message_for } from "@/lib/commands/errors";
import type { GateProblem } from "./gate";

export function ProblemScreen({ problem, error, retrying, onRetry, onRestore }: {
  problem: GateProblem;
  error: unknown;
  retrying: boolean;
  onRetry: () => void;
  onRestore: () => void;
}) {
  const { t } = useTranslation();
  const message =
    problem === "interrupted"
      ? t("errors.VAULT_INTERRUPTED")
      : problem === "incomplete"
        ? t("errors.VAULT_INCOMPLETE")
        : error_message_for(error, t("app.startupError"));
  const ref = useRef<HTMLElement>(null);
  useScreenFocus(ref);
  return (
    <main ref={ref} className="flex min-h-full items-center justify-center px-6 pt-16 pb-6">
      <Card className="flex w-full max-w-lg flex-col gap-4">
        <div className="flex items-center gap-3">
          <img src="/logo.png" alt={t("app.brandLogoAlt")} className="size-10 rounded-lg" />
          <h1 className="text-xl font-bold">{t("app.brandName")}</h1>
        </div>
        <Alert variant="destructive">{message}</Alert>
        <div className="flex flex-wrap gap-2">
          <Button disabled={retrying} onClick={onRetry}>
            {t("app.retry")}
          </Button>
          {problem === "incomplete" && RESTORE_AVAILABLE && (
            <Button variant="outline" onClick={onRestore}>
              {t("gate.restoreFromBackup")}
            </Button>
          )}
        </div>
        <section className="border-t border-border pt-3">
          <h2 className="mb-1 text-sm font-semibold">{t("app.supportTitle")}</h2>
          <DeveloperContacts plain />
        </section>
      </Card>
    </main>
  );
}
