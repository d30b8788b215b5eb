#include "services/finance_service.h"

#include "base/secret.h"
#include "db/calendar_date.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"

namespace tavrilo {
namespace {

bool is_finance_amount(std::int64_t minor) { return minor > 0 && minor <= kMaxAmountMinor; }

bool is_optional_finance_date(const std::optional<std::string>& text) { return !text || db::is_iso_date(*text); }

Status finance_validation(bool ok) { return ok ? Status{} : Status(ErrorKind::Validation); }

}  // namespace

Status validate_fee_agreement_input(const FeeAgreementInput& input) {
  return finance_validation(is_finance_amount(input.amount_minor) && is_optional_finance_date(input.agreement_date));
}

Status validate_payment_input(const PaymentInput& input) {
  // An empty method is a method that is not one of the five; only an absent one means none.
  return finance_validation(is_finance_amount(input.amount_minor) && db::is_iso_date(input.payment_date) &&
                    (!input.payment_method || is_payment_method(*input.payment_method)));
}

Status validate_expense_input(const ExpenseInput& input) {
  QX_TRY(finance_validation(is_finance_amount(input.amount_minor) && db::is_iso_date(input.expense_date) &&
                    is_expense_type(input.expense_type)));
  // The client of a case expense is known through the case; an empty text is a link too.
  if (input.case_id && input.client_id) return ErrorKind::LinkCaseOrClient;
  return {};
}

Status validate_date_range(const std::optional<std::string>& from_date, const std::optional<std::string>& to_date) {
  return finance_validation(is_optional_finance_date(from_date) && is_optional_finance_date(to_date));
}

Result<FeeAgreement> save_fee_agreement(db::Connection& conn, const FeeAgreementInput& input) {
  QX_TRY(ensure_case_not_archived(conn, input.case_id));
  // The notes are kept exactly as typed: the agreement's text is the office's own wording.
  return upsert_fee_agreement(conn, new_uuid_v4(), input.case_id, input.amount_minor, input.agreement_date,
                              input.notes, db::format_timestamp_now());
}

Result<PaymentRecord> save_payment(db::Connection& conn, const PaymentInput& input) {
  QX_TRY(verify_payment_links(conn, input.case_id, input.payer_client_id));
  QX_TRY(ensure_case_not_archived(conn, input.case_id));
  const std::string now = db::format_timestamp_now();
  PaymentRecord record{.id = input.id.value_or(std::string()),
                       .case_id = input.case_id,
                       .payer_client_id = input.payer_client_id,
                       .amount_minor = input.amount_minor,
                       .payment_date = input.payment_date,
                       .payment_method = input.payment_method,
                       .notes = db::normalize_optional_text(input.notes),
                       .created_at = now,
                       .updated_at = now};
  if (input.id) {
    // A payment may move to another case or payer, never out of an archived case.
    QX_ASSIGN(PaymentRecord stored, get_payment(conn, *input.id));
    QX_TRY(ensure_case_not_archived(conn, stored.case_id));
    record.created_at = stored.created_at;
    QX_TRY(update_payment(conn, record));
  } else {
    record.id = new_uuid_v4();
    QX_TRY(insert_payment(conn, record));
  }
  return record;
}

Status remove_payment(db::Connection& conn, const std::string& id) {
  QX_ASSIGN(PaymentRecord stored, get_payment(conn, id));
  QX_TRY(ensure_case_not_archived(conn, stored.case_id));
  return delete_payment(conn, id);
}

Result<ExpenseRecord> save_expense(db::Connection& conn, const ExpenseInput& input) {
  if (input.case_id) QX_TRY(ensure_case_not_archived(conn, *input.case_id));
  if (input.client_id) QX_TRY(ensure_client_exists(conn, *input.client_id));
  const std::string now = db::format_timestamp_now();
  ExpenseRecord record{.id = input.id.value_or(std::string()),
                       .case_id = input.case_id,
                       .client_id = input.client_id,
                       .amount_minor = input.amount_minor,
                       .expense_date = input.expense_date,
                       .expense_type = input.expense_type,
                       .notes = db::normalize_optional_text(input.notes),
                       .created_at = now,
                       .updated_at = now};
  if (input.id) {
    // An expense may move between a case, a client and the office, never out of an archived case.
    QX_ASSIGN(ExpenseRecord stored, get_expense(conn, *input.id));
    if (stored.case_id) QX_TRY(ensure_case_not_archived(conn, *stored.case_id));
    record.created_at = stored.created_at;
    QX_TRY(update_expense(conn, record));
  } else {
    record.id = new_uuid_v4();
    QX_TRY(insert_expense(conn, record));
  }
  return record;
}

Status remove_expense(db::Connection& conn, const std::string& id) {
  QX_ASSIGN(ExpenseRecord stored, get_expense(conn, id));
  if (stored.case_id) QX_TRY(ensure_case_not_archived(conn, *stored.case_id));
  return delete_expense(conn, id);
}

}  // namespace tavrilo
