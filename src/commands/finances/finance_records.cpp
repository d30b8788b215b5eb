/*
 * Translates finance data in both directions: layouts decode the page's inputs into structs, and
 * field tables drive the JSON written back. Each layout is a function-local static, built on the
 * first call and shared by later callers. The write_json overloads pair a record with its field
 * list and leave the writing to write_record. Amounts pass through unchanged, and rules that span
 * several fields, such as the order of two dates, are not applied here.
 */
#include "commands/finances/finance_records.h"

#include "commands/json_fields.h"

namespace tavrilo::commands {

// Returning a reference to a static matters: RecordArg keeps only the layout's address, so the
// layout has to outlive the command table. Building it on first use also makes it complete for a
// caller that runs during static initialization.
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

// The fields an input shares with its stored record are members of their
// common base, so each names the input (`<PI>`) as the record it reads into.
const RecordLayout<PaymentInput>& payment_input_layout() {
  using PI = PaymentInput;
  // A pointer such as &PI::case_id has the base's member type, so without `<PI>` the field would
  // be deduced for the base and not fit this layout; id belongs to PaymentInput itself and needs
  // no help. one_of holds paymentMethod to kPaymentMethodList during decoding, before the checks
  // around the gate.
  static const RecordLayout<PaymentInput> layout{
      "PaymentInput",
      {
          field::optional_text("id", &PI::id),
          field::text<PI>("caseId", &PI::case_id),
          field::text<PI>("payerClientId", &PI::payer_client_id),
          field::i64<PI>("amountMinor", &PI::amount_minor),
          field::text<PI>("paymentDate", &PI::payment_date),
          field::one_of(field::optional_text<PI>("paymentMethod", &PI::payment_method), kPaymentMethodList),
          field::optional_text<PI>("notes", &PI::notes),
      }};
  return layout;
}

// With all four fields optional, a list can be asked for with no filter. The dates are read here
// as text, and check_payment_list validates them afterwards.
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
  using EI = ExpenseInput;
  // Unlike a payment, an expense may leave out its case, its client or both, but it must name an
  // expenseType from kExpenseTypeList.
  static const RecordLayout<ExpenseInput> layout{
      "ExpenseInput",
      {
          field::optional_text("id", &EI::id),
          field::optional_text<EI>("caseId", &EI::case_id),
          field::optional_text<EI>("clientId", &EI::client_id),
          field::i64<EI>("amountMinor", &EI::amount_minor),
          field::text<EI>("expenseDate", &EI::expense_date),
          field::one_of(field::text<EI>("expenseType", &EI::expense_type), kExpenseTypeList),
          field::optional_text<EI>("notes", &EI::notes),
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

namespace {

// Read by the repository's and the summary's own code, so written from the struct only.
using FeeAgreementField = RecordField<FeeAgreement>;
// The id and the two timestamps go out to the page but have no place in the input layout, so a
// page that sends a fee agreement cannot set them through it.
constexpr FeeAgreementField kFeeAgreementFields[] = {
    {"id", -1, &FeeAgreement::id},
    {"caseId", -1, &FeeAgreement::case_id},
    {"amountMinor", -1, &FeeAgreement::amount_minor},
    {"agreementDate", -1, &FeeAgreement::agreement_date},
    {"notes", -1, &FeeAgreement::notes},
    {"createdAt", -1, &FeeAgreement::created_at},
    {"updatedAt", -1, &FeeAgreement::updated_at},
};

using CaseSummaryField = RecordField<CaseFinanceSummary>;
// The figures are written as the struct holds them. outstandingMinor and netCashMinor must
// therefore be worked out before the summary reaches the writer.
constexpr CaseSummaryField kCaseFinanceSummaryFields[] = {
    {"caseId", -1, &CaseFinanceSummary::case_id},
    {"agreedFeeMinor", -1, &CaseFinanceSummary::agreed_fee_minor},
    {"receivedMinor", -1, &CaseFinanceSummary::received_minor},
    {"outstandingMinor", -1, &CaseFinanceSummary::outstanding_minor},
    {"expensesMinor", -1, &CaseFinanceSummary::expenses_minor},
    {"netCashMinor", -1, &CaseFinanceSummary::net_cash_minor},
};

using ClientSummaryField = RecordField<ClientFinanceSummary>;
constexpr ClientSummaryField kClientFinanceSummaryFields[] = {
    {"clientId", -1, &ClientFinanceSummary::client_id},
    {"receivedMinor", -1, &ClientFinanceSummary::received_minor},
    {"expensesMinor", -1, &ClientFinanceSummary::expenses_minor},
    {"netCashMinor", -1, &ClientFinanceSummary::net_cash_minor},
};

}  // namespace

// The tables are private to this file and reached from outside through these accessors. They have
// static storage, so what is returned stays usable after the call.
RecordFields<FeeAgreement> fee_agreement_fields() { return kFeeAgreementFields; }
RecordFields<CaseFinanceSummary> case_finance_summary_fields() { return kCaseFinanceSummaryFields; }
RecordFields<ClientFinanceSummary> client_finance_summary_fields() { return kClientFinanceSummaryFields; }

}  // namespace tavrilo::commands

namespace tavrilo {

// Payments and expenses take their keys from payment_fields and expense_fields, not from a table
// above, so a new key for them belongs there.
void write_json(JsonText& out, const PaymentRecord& payment) { write_record(out, payment_fields(), payment); }
void write_json(JsonText& out, const ExpenseRecord& expense) { write_record(out, expense_fields(), expense); }
void write_json(JsonText& out, const FeeAgreement& agreement) {
  write_record(out, commands::fee_agreement_fields(), agreement);
}
void write_json(JsonText& out, const CaseFinanceSummary& summary) {
  write_record(out, commands::case_finance_summary_fields(), summary);
}
void write_json(JsonText& out, const ClientFinanceSummary& summary) {
  write_record(out, commands::client_finance_summary_fields(), summary);
}

}  // namespace tavrilo
