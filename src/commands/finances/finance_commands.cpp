#include "commands/finances/finance_commands.h"

#include "commands/json_fields.h"
#include "services/finance_service.h"

namespace tavrilo::commands {

Status check_payment_list(const PaymentFilter& filter) {
  return validate_date_range(filter.from_date, filter.to_date);
}

Status check_expense_list(const ExpenseFilter& filter) {
  return validate_date_range(filter.from_date, filter.to_date);
}

Result<JsonText> fee_agreement_save(Context& ctx, const FeeAgreementInput& input) {
  QX_ASSIGN(FeeAgreement stored, save_fee_agreement(ctx.db(), input));
  return answer_json(stored);
}

Result<JsonText> payment_save(Context& ctx, const PaymentInput& input) {
  QX_ASSIGN(PaymentRecord stored, save_payment(ctx.db(), input));
  return answer_json(stored);
}

Result<JsonText> payment_list(Context& ctx, const PaymentFilter& filter) {
  JsonText out;
  QX_TRY(write_payments(ctx.db(), filter, out));
  return out;
}

Result<ojson> payment_delete(Context& ctx, const std::string& id) {
  QX_TRY(remove_payment(ctx.db(), id));
  return ojson(nullptr);
}

Result<JsonText> expense_save(Context& ctx, const ExpenseInput& input) {
  QX_ASSIGN(ExpenseRecord stored, save_expense(ctx.db(), input));
  return answer_json(stored);
}

Result<JsonText> expense_list(Context& ctx, const ExpenseFilter& filter) {
  JsonText out;
  QX_TRY(write_expenses(ctx.db(), filter, out));
  return out;
}

Result<ojson> expense_delete(Context& ctx, const std::string& id) {
  QX_TRY(remove_expense(ctx.db(), id));
  return ojson(nullptr);
}

Result<JsonText> finance_case_summary(Context& ctx, const std::string& id) {
  QX_ASSIGN(CaseFinanceSummary summary, tavrilo::case_finance_summary(ctx.db(), id));
  return answer_json(summary);
}

Result<JsonText> finance_client_summary(Context& ctx, const std::string& id) {
  QX_ASSIGN(ClientFinanceSummary summary, tavrilo::client_finance_summary(ctx.db(), id));
  return answer_json(summary);
}

}  // namespace tavrilo::commands
