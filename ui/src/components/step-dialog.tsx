// The frame of a dialog that walks through steps which each call the back end
// (a deletion, saving the support bundle): a modal alert dialog in the page's
// direction, marked busy while a step runs, scrolling when it is taller than
// the window. What closes it is the caller's: it usually refuses while busy.

import type { ReactNode } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import { useTranslation } from "react-i18next";
import { cn } from "@/lib/cn";

export function StepDialog({ open, onOpenChange, busy, title, wide = false, children }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  busy: boolean;
  title: ReactNode;
  wide?: boolean;
  children: ReactNode;
}) {
  const { i18n } = useTranslation();
  return (
    <AlertDialog.Root open={open} onOpenChange={onOpenChange}>
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
        <AlertDialog.Popup
          dir={i18n.dir()}
          aria-busy={busy}
          className={cn(
            "fixed start-1/2 top-1/2 z-50 max-h-[90dvh] w-[calc(100vw-2rem)] -translate-y-1/2 overflow-y-auto rounded-xl border border-border bg-card p-6 text-card-foreground shadow-xl ltr:-translate-x-1/2 rtl:translate-x-1/2",
            wide ? "sm:max-w-xl" : "sm:max-w-lg",
          )}
        >
          <AlertDialog.Title className="text-lg font-bold">{title}</AlertDialog.Title>
          {children}
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}

/** The dialog's description, under its title. */
export const StepDialogDescription = AlertDialog.Description;
