#include "commands/finances/finance_records.h"

#include "commands/json_fields.h"

namespace tavrilo::commands {

const RecordLayout<FeeAgreementInput>& fee_agreement_input_layout() {
  static const RecordLayout<FeeAgreementInput> layout{
      "FeeAgreementInput",
      {
          field::text("caseId", &FeeAgreementInput::case_id),
          field::i64("amountMinor", &FeeAgreementInput::amount_minor),
          field::optional_text("agreementDate", &FeeAgreementInput::agreement_date),
          field::optional_text("notes", &FeeAgreementInput::notes),
      }};
  return layout;
}

const RecordLayout<PaymentInput>& payment_input_layout() {
  static const RecordLayout<PaymentInput> layout{
      "PaymentInput",
      {
          field::optional_text("id", &PaymentInput::id),
          field::text("caseId", &PaymentInput::case_id),
          field::text("payerClientId", &PaymentInput::payer_client_id),
          field::i64("amountMinor", &PaymentInput::amount_minor),
          field::text("paymentDate", &PaymentInput::payment_date),
          field::optional_text("paymentMethod", &PaymentInput::payment_method),
          field::optional_text("notes", &PaymentInput::notes),
      }};
  return layout;
}

const RecordLayout<PaymentFilter>& payment_list_input_layout() {
  static const RecordLayout<PaymentFilter> layout{
      "PaymentListInput",
      {
          field::optional_text("payerClientId", &PaymentFilter::payer_client_id),
          field::optional_text("caseId", &PaymentFilter::case_id),
          field::optional_text("fromDate", &PaymentFilter::from_date),
          field::optional_text("toDate", &PaymentFilter::to_date),
      }};
  return layout;
}

const RecordLayout<ExpenseInput>& expense_input_layout() {
  static const RecordLayout<ExpenseInput> layout{
      "ExpenseInput",
      {
          field::optional_text("id", &ExpenseInput::id),
          field::optional_text("caseId", &ExpenseInput::case_id),
          field::optional_text("clientId", &ExpenseInput::client_id),
          field::i64("amountMinor", &ExpenseInput::amount_minor),
          field::text("expenseDate", &ExpenseInput::expense_date),
          field::text("expenseType", &ExpenseInput::expense_type),
          field::optional_text("notes", &ExpenseInput::notes),
      }};
  return layout;
}

const RecordLayout<ExpenseFilter>& expense_list_input_layout() {
  static const RecordLayout<ExpenseFilter> layout{
      "ExpenseListInput",
      {
          field::optional_text("clientId", &ExpenseFilter::client_id),
          field::optional_text("caseId", &ExpenseFilter::case_id),
          field::optional_text("fromDate", &ExpenseFilter::from_date),
          field::optional_text("toDate", &ExpenseFilter::to_date),
      }};
  return layout;
}

ojson to_json(PaymentRecord p) {
  return JsonRecord(9)
      .add("id", std::move(p.id))
      .add("caseId", std::move(p.case_id))
      .add("payerClientId", std::move(p.payer_client_id))
      .add("amountMinor", p.amount_minor)
      .add("paymentDate", std::move(p.payment_date))
      .add("paymentMethod", optional_json(std::move(p.payment_method)))
      .add("notes", optional_json(std::move(p.notes)))
      .add("createdAt", std::move(p.created_at))
      .add("updatedAt", std::move(p.updated_at))
      .take();
}

ojson to_json(std::vector<PaymentRecord> payments) {
  return json_array_of(std::move(payments), [](PaymentRecord&& p) { return to_json(std::move(p)); });
}

ojson to_json(ExpenseRecord e) {
  return JsonRecord(9)
      .add("id", std::move(e.id))
      .add("caseId", optional_json(std::move(e.case_id)))
      .add("clientId", optional_json(std::move(e.client_id)))
      .add("amountMinor", e.amount_minor)
      .add("expenseDate", std::move(e.expense_date))
      .add("expenseType", std::move(e.expense_type))
      .add("notes", optional_json(std::move(e.notes)))
      .add("createdAt", std::move(e.created_at))
      .add("updatedAt", std::move(e.updated_at))
      .take();
}

ojson to_json(std::vector<ExpenseRecord> expenses) {
  return json_array_of(std::move(expenses), [](ExpenseRecord&& e) { return to_json(std::move(e)); });
}

ojson to_json(FeeAgreement a) {
  return JsonRecord(7)
      .add("id", std::move(a.id))
      .add("caseId", std::move(a.case_id))
      .add("amountMinor", a.amount_minor)
      .add("agreementDate", optional_json(std::move(a.agreement_date)))
      .add("notes", optional_json(std::move(a.notes)))
      .add("createdAt", std::move(a.created_at))
      .add("updatedAt", std::move(a.updated_at))
      .take();
}

ojson to_json(CaseFinanceSummary s) {
  return JsonRecord(6)
      .add("caseId", std::move(s.case_id))
      .add("agreedFeeMinor", s.agreed_fee_minor)
      .add("receivedMinor", s.received_minor)
      .add("outstandingMinor", s.outstanding_minor)
      .add("expensesMinor", s.expenses_minor)
      .add("netCashMinor", s.net_cash_minor)
      .take();
}

ojson to_json(ClientFinanceSummary s) {
  return JsonRecord(4)
      .add("clientId", std::move(s.client_id))
      .add("receivedMinor", s.received_minor)
      .add("expensesMinor", s.expenses_minor)
      .add("netCashMinor", s.net_cash_minor)
      .take();
}

}  // namespace tavrilo::commands
