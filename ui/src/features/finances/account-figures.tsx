// The four figures of a case's account, the outstanding fee set apart.

import { useTranslation } from "react-i18next";
import type { CaseFinanceSummary } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { cn } from "@/lib/cn";

export function AccountFigures({ summary }: { summary: CaseFinanceSummary }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const figures = [
    ["cases.detail.agreed", summary.agreedFeeMinor, false],
    ["cases.detail.received", summary.receivedMinor, false],
    ["cases.detail.outstanding", summary.outstandingMinor, true],
    ["cases.detail.expenses", summary.expensesMinor, false],
  ] as const;
  return (
    <dl className="grid gap-3 sm:grid-cols-4">
      {figures.map(([label, minor, highlighted]) => (
        <div key={label} className={cn("rounded-lg border border-border p-3", highlighted && "border-primary bg-primary/5")}>
          <dt className="text-xs font-semibold text-muted-foreground">{t(label)}</dt>
          <dd className="text-lg font-bold">
            <bdi>{format.money(minor)}</bdi>
          </dd>
        </div>
      ))}
    </dl>
  );
}
