import { describe } from "vitest";
import type { QueryKey } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import type { ExpenseRecord, PaymentRecord } from "@/lib/commands/types";
import { each_write_refreshes } from "@/testing/query-cache";
import { useDeleteEntry, useSaveExpense, useSaveFeeAgreement, useSavePayment } from "./finances";

// A money write reads again its own list and every account (a case's and a
// client's summary both follow from it); nothing else.
const K = {
  payments: QUERY_KEYS.areaList("payments", { caseId: "c1" }),
  expenses: QUERY_KEYS.areaList("expenses", {}),
  caseAccount: QUERY_KEYS.caseAccount("c1"),
  otherCaseAccount: QUERY_KEYS.caseAccount("c2"),
  clientAccount: QUERY_KEYS.clientAccount("k"),
  case: QUERY_KEYS.case("c1"),
  client: QUERY_KEYS.client("k"),
  hearings: QUERY_KEYS.areaList("hearings", {}),
  today: QUERY_KEYS.todaySummary("2027-03-04"),
} satisfies Record<string, QueryKey>;
type Name = keyof typeof K;

const STAMPS = { notes: null, createdAt: "2027-01-01T00:00:00Z", updatedAt: "2027-01-01T00:00:00Z" };
const PAYMENT: PaymentRecord = { id: "pay", caseId: "c1", payerClientId: "k", amountMinor: 500, paymentDate: "2027-03-04", paymentMethod: "CASH", ...STAMPS };
const EXPENSE: ExpenseRecord = { id: "exp", caseId: "c1", clientId: null, amountMinor: 200, expenseDate: "2027-03-04", expenseType: "OTHER", ...STAMPS };
const ACCOUNTS: Name[] = ["caseAccount", "otherCaseAccount", "clientAccount"];

describe("what a money write refreshes", () => {
  each_write_refreshes<typeof K>(K, [
    { write: "a payment saved", useWrite: useSavePayment, command: "payment_save", answer: PAYMENT, argument: { caseId: "c1", payerClientId: "k", amountMinor: 500, paymentDate: "2027-03-04" }, stale: ["payments", ...ACCOUNTS] },
    { write: "a payment deleted", useWrite: () => useDeleteEntry({ type: "payment", value: PAYMENT }), command: "payment_delete", answer: null, stale: ["payments", ...ACCOUNTS] },
    { write: "an expense saved", useWrite: useSaveExpense, command: "expense_save", answer: EXPENSE, argument: { caseId: "c1", amountMinor: 200, expenseDate: "2027-03-04", expenseType: "OTHER" }, stale: ["expenses", ...ACCOUNTS] },
    { write: "an expense deleted", useWrite: () => useDeleteEntry({ type: "expense", value: EXPENSE }), command: "expense_delete", answer: null, stale: ["expenses", ...ACCOUNTS] },
    { write: "a fee agreement saved", useWrite: useSaveFeeAgreement, command: "fee_agreement_save", answer: { caseId: "c1", agreedFeeMinor: 1000 }, argument: { caseId: "c1", agreedFeeMinor: 1000 }, stale: ACCOUNTS },
  ]);
});
