// The question asked before a record is removed or archived: the dialog is
// open while it has a target, its button runs the write once for that target
// however often it is pressed, the write's failure shows inside it, and it
// closes itself when the write succeeds.

import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ConfirmDialog } from "@/components/confirm-dialog";
import { useClickGuard } from "@/components/use-click-guard";

/** The part of a mutation the dialog drives: the write, its state and its failure. */
export interface ConfirmedWrite<T> {
  isPending: boolean;
  isError: boolean;
  error: unknown;
  mutate(target: T, options: { onSuccess: () => void; onError: (error: unknown) => void; onSettled: () => void }): void;
}

export interface ConfirmDeleteDialogProps<T> {
  /** What the write is for; `null` while the dialog is closed. */
  target: T | null;
  onClose: () => void;
  write: ConfirmedWrite<T>;
  title: string;
  description: string;
  /** The confirm button's label; the title when left out. */
  confirmLabel?: string;
  /** The text shown when the write fails, or how to word that failure. */
  failure: string | ((error: unknown) => string);
  /** Red for a removal; an archive keeps the plain button. */
  destructive?: boolean;
  onDone?: () => void;
  onError?: (error: unknown) => void;
}

export function ConfirmDeleteDialog<T>({
  target,
  onClose,
  write,
  title,
  description,
  confirmLabel = title,
  failure,
  destructive = true,
  onDone,
  onError,
}: ConfirmDeleteDialogProps<T>) {
  const { t } = useTranslation();
  const guard = useClickGuard();
  return (
    <ConfirmDialog
      open={target !== null}
      onOpenChange={(open) => !open && onClose()}
      title={title}
      description={description}
      confirmLabel={confirmLabel}
      cancelLabel={t("common.cancel")}
      destructive={destructive}
      pending={write.isPending}
      error={write.isError ? (typeof failure === "string" ? failure : failure(write.error)) : null}
      onConfirm={() => {
        if (target === null || write.isPending) return;
        guard((release) =>
          write.mutate(target, {
            onSuccess: () => {
              onClose();
              onDone?.();
            },
            onError: (error) => onError?.(error),
            onSettled: release,
          }),
        );
      }}
    />
  );
}

/**
 * What the question is open for: `ask` clears the write's last failure and
 * opens it for a target, `close` (the dialog's onClose) ends it.
 */
export function useConfirmation<T>(write: { reset: () => void }) {
  const [target, set_target] = useState<T | null>(null);
  return {
    target,
    ask: (next: T) => {
      write.reset();
      set_target(next);
    },
    close: () => set_target(null),
  };
}

/** The question before a record is archived: the plain button, the shared failure text. */
export function ConfirmArchiveDialog<T>(props: Pick<ConfirmDeleteDialogProps<T>, "target" | "onClose" | "write" | "title" | "description">) {
  const { t } = useTranslation();
  return <ConfirmDeleteDialog {...props} failure={t("records.archiveError")} destructive={false} />;
}
