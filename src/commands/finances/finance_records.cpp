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
          field::one_of(field::optional_text("paymentMethod", &PaymentInput::payment_method), kPaymentMethodList),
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
          field::one_of(field::text("expenseType", &ExpenseInput::expense_type), kExpenseTypeList),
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

namespace tavrilo {

void write_json(JsonText& out, const PaymentRecord& payment) { write_record(out, payment_fields(), payment); }
void write_json(JsonText& out, const ExpenseRecord& expense) { write_record(out, expense_fields(), expense); }

}  // namespace tavrilo
