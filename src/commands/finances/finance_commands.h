// The finance commands: the fee agreement of a case, its payments, the office's
// expenses and the two summaries. Each row runs the form's check after the gate
// (services/finance_service.h; it needs no vault, so a bad amount or date is
// answered even while locked), then the work hands the record to the service
// on the vault's connection the row opens.
#pragma once

#include <string>

#include "base/json_text.h"
#include "commands/finances/finance_records.h"
#include "commands/frame.h"

namespace tavrilo::commands {

// A list's period: a bad date, or an end before its start, is refused.
Status check_payment_list(const PaymentFilter& filter);
Status check_expense_list(const ExpenseFilter& filter);

Result<JsonText> fee_agreement_save(Context& ctx, const FeeAgreementInput& input);
Result<JsonText> payment_save(Context& ctx, const PaymentInput& input);
Result<JsonText> payment_list(Context& ctx, const PaymentFilter& filter);
Result<ojson> payment_delete(Context& ctx, const std::string& id);
Result<JsonText> expense_save(Context& ctx, const ExpenseInput& input);
Result<JsonText> expense_list(Context& ctx, const ExpenseFilter& filter);
Result<ojson> expense_delete(Context& ctx, const std::string& id);
Result<JsonText> finance_case_summary(Context& ctx, const std::string& id);
Result<JsonText> finance_client_summary(Context& ctx, const std::string& id);

}  // namespace tavrilo::commands
