// The figures of an account, each a label over its money; one may be set apart.

import { useTranslation } from "react-i18next";
import type { CaseFinanceSummary } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { cn } from "@/lib/cn";

export type Figure = readonly [label: string, minor: number, highlighted?: boolean];

export function Figures({ figures }: { figures: readonly Figure[] }) {
  const { t } = useTranslation();
  const format = useFormatters();
  return (
    <dl className={cn("grid gap-3", figures.length === 4 ? "sm:grid-cols-4" : "sm:grid-cols-3")}>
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

/** The four figures of a case's account, the outstanding fee set apart. */
export function AccountFigures({ summary }: { summary: CaseFinanceSummary }) {
  return (
    <Figures
      figures={[
        ["cases.detail.agreed", summary.agreedFeeMinor],
        ["cases.detail.received", summary.receivedMinor],
        ["cases.detail.outstanding", summary.outstandingMinor, true],
        ["cases.detail.expenses", summary.expensesMinor],
      ]}
    />
  );
}
