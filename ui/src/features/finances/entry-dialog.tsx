// The dialog of one entry, shared by the finances screen and the account tabs:
// a new payment or expense, an entry's read-only view, or its edit form. A save
// closes it; a failed save keeps the form and its values under an alert that
// stays until the next save of the same kind starts.

import { useTranslation } from "react-i18next";
import { FormDialog } from "@/components/form-dialog";
import { Alert } from "@/components/ui/alert";
import type { CaseListItem, ClientListItem } from "@/lib/commands/types";
import { by_id } from "@/lib/records/by-id";
import { useSaveExpense, useSavePayment, type Entry, type EntryKind, entry_client_id } from "./api/finances";
import { ExpenseForm, PaymentForm } from "./entry-forms";
import { EntryInspection } from "./entry-view";

export type DialogState = { type: EntryKind; entry?: Entry; mode: "edit" | "inspect" } | null;

export interface EntryDialogProps {
  state: DialogState;
  onChange: (state: DialogState) => void;
  /** The case a new entry starts with. */
  initialCaseId?: string;
  /** Every listed case, archived ones too (for names and the read-only rule). */
  cases: CaseListItem[] | undefined;
  clients: ClientListItem[] | undefined;
}

/** An entry with a case that is archived, or not listed, is read-only. */
export function is_entry_read_only(entry: Entry, cases: CaseListItem[] | undefined): boolean {
  const case_id = entry.value.caseId;
  if (!case_id) return false;
  const found = by_id(cases).get(case_id);
  return !found || found.archivedAt !== null;
}

export function EntryDialog({ state, onChange, initialCaseId, cases, clients }: EntryDialogProps) {
  const { t } = useTranslation();
  const save_payment = useSavePayment();
  const save_expense = useSaveExpense();
  const active_cases = cases?.filter((c) => c.archivedAt === null);
  const close = () => onChange(null);
  if (!state) return null;
  // A save that fails keeps the dialog open: the alert below says so.
  const save_then_close =
    <I,>(save: { mutateAsync: (input: I) => Promise<unknown> }) =>
    async (input: I) => {
      await save.mutateAsync(input);
      close();
    };

  const { type, entry, mode } = state;
  const title =
    mode === "inspect"
      ? t(`cases.detail.inspect.${type}`)
      : entry
        ? t(`cases.detail.editEntry.${type}`)
        : t(`cases.detail.newEntry.${type}`);
  const case_name = entry?.value.caseId ? cases?.find((c) => c.id === entry.value.caseId)?.internalNumber : undefined;
  const client_id = entry ? entry_client_id(entry) : null;
  const client_name = client_id ? clients?.find((c) => c.id === client_id)?.fullName : undefined;
  const failed = type === "payment" ? save_payment.isError : save_expense.isError;

  return (
    <FormDialog open onOpenChange={(open) => !open && close()} title={title}>
      {mode === "inspect" && entry ? (
        <EntryInspection
          entry={entry}
          caseName={case_name}
          clientName={client_name}
          readOnly={is_entry_read_only(entry, cases)}
          onEdit={() => onChange({ ...state, mode: "edit" })}
          onClose={close}
        />
      ) : type === "payment" ? (
        <PaymentForm
          initial={entry?.type === "payment" ? entry.value : undefined}
          initialCaseId={initialCaseId}
          cases={active_cases}
          busy={save_payment.isPending}
          onSave={save_then_close(save_payment)}
          onCancel={close}
        />
      ) : (
        <ExpenseForm
          initial={entry?.type === "expense" ? entry.value : undefined}
          initialCaseId={initialCaseId}
          cases={active_cases}
          clients={clients}
          busy={save_expense.isPending}
          onSave={save_then_close(save_expense)}
          onCancel={close}
        />
      )}
      {mode === "edit" && failed && (
        <Alert variant="destructive" className="mt-4">
          {t("cases.detail.entrySaveError")}
        </Alert>
      )}
    </FormDialog>
  );
}
