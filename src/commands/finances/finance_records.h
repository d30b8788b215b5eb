// The finance records as the page exchanges them: the five inputs (object or
// array form, read by their layouts) and the JSON text of a stored payment and
// expense, of the fee agreement and of the two summaries, every key always
// present, null for an absent value.
#pragma once

#include "commands/args.h"
#include "db/record_fields.h"
#include "dispatch/call.h"
#include "repositories/expense_repository.h"
#include "repositories/fee_agreement_repository.h"
#include "repositories/payment_repository.h"
#include "services/finance_service.h"
#include "services/finance_summary.h"

namespace tavrilo::commands {

const RecordLayout<FeeAgreementInput>& fee_agreement_input_layout();
const RecordLayout<PaymentInput>& payment_input_layout();
const RecordLayout<PaymentFilter>& payment_list_input_layout();
const RecordLayout<ExpenseInput>& expense_input_layout();
const RecordLayout<ExpenseFilter>& expense_list_input_layout();

// The fee agreement and the two summaries as the page receives them.
RecordFields<FeeAgreement> fee_agreement_fields();
RecordFields<CaseFinanceSummary> case_finance_summary_fields();
RecordFields<ClientFinanceSummary> client_finance_summary_fields();

}  // namespace tavrilo::commands

namespace tavrilo {

// The stored payment and expense as the page receives them (beside their
// records, so that commands::answer_json finds them).
void write_json(JsonText& out, const PaymentRecord& payment);
void write_json(JsonText& out, const ExpenseRecord& expense);
void write_json(JsonText& out, const FeeAgreement& agreement);
void write_json(JsonText& out, const CaseFinanceSummary& summary);
void write_json(JsonText& out, const ClientFinanceSummary& summary);

}  // namespace tavrilo
