import type { ReactNode } from "react";
import { Card } from "@/components/ui/card";
import { Icon, type IconName } from "@/components/ui/icon";
import { cn } from "@/lib/cn";

/** One titled block of a settings tab. */
export function Section({ title, hint, children, className }: { title: string; hint?: string; children?: ReactNode; className?: string }) {
  return (
    <Card className={cn("flex flex-col gap-4", className)}>
      <header>
        <h2 className="text-lg font-bold">{title}</h2>
        {hint && <p className="mt-1 text-sm text-muted-foreground">{hint}</p>}
      </header>
      {children}
    </Card>
  );
}

/** A quiet note with an icon, a title and a text. */
export function Note({ icon, title, text }: { icon: IconName; title: string; text: string }) {
  return (
    <aside className="flex items-start gap-3 rounded-xl border border-border bg-muted/50 p-4 text-sm">
      <Icon name={icon} className="mt-0.5 text-primary" />
      <div>
        <p className="font-semibold">{title}</p>
        <p className="mt-1 text-muted-foreground">{text}</p>
      </div>
    </aside>
  );
}

export function StatusLine({ children }: { children: ReactNode }) {
  return (
    <p role="status" className="text-sm text-primary">
      {children}
    </p>
  );
}
