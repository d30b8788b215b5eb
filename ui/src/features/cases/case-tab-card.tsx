import type { ReactNode } from "react";
import { Card } from "@/components/ui/card";

/** The frame of a list tab of a case's file: its title, an action beside it, the list. */
export function TabCard({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <Card className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-bold">{title}</h2>
        {action}
      </div>
      {children}
    </Card>
  );
}
