// The finance hooks over the nine finance commands, with what each write makes
// stale, and the few record reads the finance screens need (cases, clients and
// one case's detail), cached under the same keys as the records screens.

import { useQuery } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { useWrite } from "@/lib/commands/write";
import { useCaseList } from "@/lib/records/cases";
import { useClientList } from "@/lib/records/clients";
import type {
  ExpenseInput,
  ExpenseListInput,
  ExpenseRecord,
  FeeAgreementInput,
  Id,
  PaymentInput,
  PaymentListInput,
  PaymentRecord,
} from "@/lib/commands/types";

export { EXPENSE_TYPES, PAYMENT_METHODS } from "@/lib/commands/contract.generated";

export type EntryKind = "payment" | "expense";
export type Entry = { type: "payment"; value: PaymentRecord } | { type: "expense"; value: ExpenseRecord };

export function entry_date(entry: Entry): string {
  return entry.type === "payment" ? entry.value.paymentDate : entry.value.expenseDate;
}

/** The client an entry names: a payment's payer, an expense's own client. */
export function entry_client_id(entry: Entry): Id | null {
  return entry.type === "payment" ? entry.value.payerClientId : entry.value.clientId;
}

export function usePaymentList(input: PaymentListInput = {}) {
  return useQuery({
    queryKey: QUERY_KEYS.areaList("payments", input),
    queryFn: () => CommandClient.paymentList(input),
  });
}

export function useExpenseList(input: ExpenseListInput = {}, enabled = true) {
  return useQuery({
    queryKey: QUERY_KEYS.areaList("expenses", input),
    queryFn: () => CommandClient.expenseList(input),
    enabled,
  });
}

export function useCaseAccount(caseId: Id) {
  return useQuery({
    queryKey: QUERY_KEYS.caseAccount(caseId),
    queryFn: () => CommandClient.financeCaseSummary(caseId),
    enabled: caseId !== "",
  });
}

export function useClientAccount(clientId: Id) {
  return useQuery({
    queryKey: QUERY_KEYS.clientAccount(clientId),
    queryFn: () => CommandClient.financeClientSummary(clientId),
    enabled: clientId !== "",
  });
}

export function useSavePayment() {
  return useWrite((input: PaymentInput) => CommandClient.paymentSave(input), {
    changes: (saved: PaymentRecord) => ({ kind: "payment", caseId: saved.caseId, payerClientId: saved.payerClientId }),
  });
}

export function useSaveExpense() {
  return useWrite((input: ExpenseInput) => CommandClient.expenseSave(input), {
    changes: (saved: ExpenseRecord) => ({ kind: "expense", caseId: saved.caseId, clientId: saved.clientId }),
  });
}

export function useDeleteEntry(entry: Entry) {
  return useWrite(
    () => (entry.type === "payment" ? CommandClient.paymentDelete(entry.value.id) : CommandClient.expenseDelete(entry.value.id)),
    {
      changes: () =>
        entry.type === "payment"
          ? { kind: "payment", caseId: entry.value.caseId, payerClientId: entry.value.payerClientId }
          : { kind: "expense", caseId: entry.value.caseId, clientId: entry.value.clientId },
    },
  );
}

export function useSaveFeeAgreement() {
  return useWrite((input: FeeAgreementInput) => CommandClient.feeAgreementSave(input), {
    changes: (_saved, input) => ({ kind: "feeAgreement", caseId: input.caseId }),
  });
}

// ---- the records the finance screens offer

/** Every case, archived ones too: owners of old entries, read-only rules and pickers. */
export const useAllCases = () => useCaseList(WITH_ARCHIVED);
export const useAllClients = () => useClientList(WITH_ARCHIVED);
const WITH_ARCHIVED = { includeArchived: true } as const;
