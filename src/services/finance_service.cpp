#include "services/finance_service.h"

#include "base/secret.h"
#include "db/calendar_date.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"
#include "repositories/client_repository.h"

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

namespace {

// How a save reaches one kind of finance row, and what a change of a stored row
// checks first (the money of an archived case never moves).
template <class Record>
struct FinanceRowStore {
  Result<Record> (*get)(db::Connection& conn, std::string_view id);
  Status (*may_change)(db::Connection& conn, const Record& stored);
  Status (*insert)(db::Connection& conn, const Record& record);
  Status (*update)(db::Connection& conn, const Record& record);
};

// The row a checked form becomes, stored: its fields as sent, the notes trimmed
// (blank ones absent); a new row gets a new id and now for both times, a
// changed one keeps its id and its creation time.
template <class Fields, class Record, class Input>
Result<Record> save_finance_row(db::Connection& conn, const Input& input, const FinanceRowStore<Record>& store) {
  const std::string now = db::format_timestamp_now();
  Record record;
  static_cast<Fields&>(record) = input;
  record.notes = db::normalize_optional_text(input.notes);
  record.created_at = now;
  record.updated_at = now;
  if (input.id) {
    QX_ASSIGN(Record stored, store.get(conn, *input.id));
    QX_TRY(store.may_change(conn, stored));
    record.id = *input.id;
    record.created_at = stored.created_at;
    QX_TRY(store.update(conn, record));
  } else {
    record.id = new_uuid_v4();
    QX_TRY(store.insert(conn, record));
  }
  return record;
}

// A payment may move to another case or payer, never out of an archived case.
Status payment_may_change(db::Connection& conn, const PaymentRecord& stored) {
  return ensure_case_not_archived(conn, stored.case_id);
}

// An expense may move between a case, a client and the office, never out of an archived case.
Status expense_may_change(db::Connection& conn, const ExpenseRecord& stored) {
  if (stored.case_id) QX_TRY(ensure_case_not_archived(conn, *stored.case_id));
  return {};
}

constexpr FinanceRowStore<PaymentRecord> kPaymentRows{get_payment, payment_may_change, insert_payment,
                                                      update_payment};
constexpr FinanceRowStore<ExpenseRecord> kExpenseRows{get_expense, expense_may_change, insert_expense,
                                                      update_expense};

}  // namespace

Result<PaymentRecord> save_payment(db::Connection& conn, const PaymentInput& input) {
  QX_TRY(verify_payment_links(conn, input.case_id, input.payer_client_id));
  QX_TRY(ensure_case_not_archived(conn, input.case_id));
  return save_finance_row<PaymentFields>(conn, input, kPaymentRows);
}

Status remove_payment(db::Connection& conn, const std::string& id) {
  QX_ASSIGN(PaymentRecord stored, get_payment(conn, id));
  QX_TRY(payment_may_change(conn, stored));
  return delete_payment(conn, id);
}

Result<ExpenseRecord> save_expense(db::Connection& conn, const ExpenseInput& input) {
  if (input.case_id) QX_TRY(ensure_case_not_archived(conn, *input.case_id));
  if (input.client_id) QX_TRY(ensure_client_exists(conn, *input.client_id));
  return save_finance_row<ExpenseFields>(conn, input, kExpenseRows);
}

Status remove_expense(db::Connection& conn, const std::string& id) {
  QX_ASSIGN(ExpenseRecord stored, get_expense(conn, id));
  QX_TRY(expense_may_change(conn, stored));
  return delete_expense(conn, id);
}

}  // namespace tavrilo
