// Thin styled parts over the headless dialog; FormDialog, ConfirmDialog and
// the drawer's sheet are built from them.

import type { ReactNode } from "react";
import { Dialog as BaseDialog } from "@base-ui/react/dialog";
import { cn } from "@/lib/cn";

export const DialogRoot = BaseDialog.Root;
export const DialogClose = BaseDialog.Close;
export const DialogTitle = BaseDialog.Title;
export const DialogDescription = BaseDialog.Description;

export type DialogSize = "lg" | "md" | "sm";

const SIZES: Record<DialogSize, string> = { lg: "max-w-3xl", md: "max-w-xl", sm: "max-w-md" };

export function DialogPopup({
  children,
  size = "lg",
  className,
  labelledBy,
  initialFocus,
  finalFocus,
}: {
  children: ReactNode;
  size?: DialogSize;
  className?: string;
  labelledBy?: string;
  initialFocus?: BaseDialog.Popup.Props["initialFocus"];
  finalFocus?: BaseDialog.Popup.Props["finalFocus"];
}) {
  return (
    <BaseDialog.Portal>
      <BaseDialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
      <BaseDialog.Popup
        {...(labelledBy ? { "aria-labelledby": labelledBy } : {})}
        initialFocus={initialFocus}
        finalFocus={finalFocus}
        className={cn(
          "fixed start-1/2 top-1/2 z-50 flex max-h-[90vh] w-[calc(100vw-2rem)] -translate-y-1/2 flex-col overflow-y-auto rounded-xl border border-border bg-card p-6 text-card-foreground shadow-xl ltr:-translate-x-1/2 rtl:translate-x-1/2",
          SIZES[size],
          className,
        )}
      >
        {children}
      </BaseDialog.Popup>
    </BaseDialog.Portal>
  );
}

/** A sheet that slides from the start side (the drawer of narrow windows). */
export function SheetPopup({ children, title, finalFocus }: { children: ReactNode; title: string; finalFocus?: BaseDialog.Popup.Props["finalFocus"] }) {
  return (
    <BaseDialog.Portal>
      <BaseDialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
      <BaseDialog.Popup aria-label={title} finalFocus={finalFocus} data-surface="sidebar" className="fixed inset-y-0 start-0 z-50 flex w-72 max-w-[85vw] flex-col overflow-y-auto bg-sidebar text-sidebar-foreground shadow-xl">
        {children}
      </BaseDialog.Popup>
    </BaseDialog.Portal>
  );
}
