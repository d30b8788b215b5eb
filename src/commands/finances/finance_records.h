// The finance records as the page exchanges them: the five inputs (object or
// array form, read by their layouts), the JSON text of a stored payment and
// expense, and the JSON form of the fee agreement and the two summaries, every
// key always present, null for an absent value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/args.h"
#include "dispatch/call.h"
#include "repositories/expense_repository.h"
#include "repositories/fee_agreement_repository.h"
#include "repositories/payment_repository.h"
#include "services/finance_summary.h"

namespace tavrilo::commands {

struct FeeAgreementInput {
  std::string case_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> agreement_date;
  std::optional<std::string> notes;
};

struct PaymentInput {
  std::optional<std::string> id;  // absent: a new payment
  std::string case_id;
  std::string payer_client_id;
  std::int64_t amount_minor = 0;
  std::string payment_date;
  std::optional<std::string> payment_method;
  std::optional<std::string> notes;
};

struct ExpenseInput {
  std::optional<std::string> id;  // absent: a new expense
  std::optional<std::string> case_id;
  std::optional<std::string> client_id;
  std::int64_t amount_minor = 0;
  std::string expense_date;
  std::string expense_type;
  std::optional<std::string> notes;
};

const RecordLayout<FeeAgreementInput>& fee_agreement_input_layout();
const RecordLayout<PaymentInput>& payment_input_layout();
const RecordLayout<PaymentFilter>& payment_list_input_layout();
const RecordLayout<ExpenseInput>& expense_input_layout();
const RecordLayout<ExpenseFilter>& expense_list_input_layout();

ojson to_json(FeeAgreement agreement);
ojson to_json(CaseFinanceSummary summary);
ojson to_json(ClientFinanceSummary summary);

}  // namespace tavrilo::commands

namespace tavrilo {

// The stored payment and expense as the page receives them (beside their
// records, so that commands::answer_json finds them).
void write_json(JsonText& out, const PaymentRecord& payment);
void write_json(JsonText& out, const ExpenseRecord& expense);

}  // namespace tavrilo
