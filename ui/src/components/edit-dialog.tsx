// A record's edit form in its dialog: the form is drawn while the dialog is
// open, the save's failure shows beside it, and closing the dialog forgets
// that failure.

import type { ReactNode } from "react";
import { FormDialog } from "@/components/form-dialog";
import { Alert } from "@/components/ui/alert";
import { error_message_or_fallback } from "@/lib/commands/errors";

export function EditDialog({ open, onOpenChange, title, save, failure, failureAbove = false, children }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  save: { reset: () => void; isError: boolean; error: unknown };
  /** The text of a failure the back end gives no text of its own for. */
  failure: string;
  failureAbove?: boolean;
  children: ReactNode;
}) {
  const shown = save.isError && <Alert variant="destructive">{error_message_or_fallback(save.error, failure)}</Alert>;
  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) save.reset();
        onOpenChange(next);
      }}
      title={title}
    >
      <div className="flex flex-col gap-4">
        {failureAbove && shown}
        {open && children}
        {!failureAbove && shown}
      </div>
    </FormDialog>
  );
}
