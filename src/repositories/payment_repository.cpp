/*
 * Stores payments and answers lists and totals over them. A list goes from the filter through
 * conditions_of to the SQL text and the bound values, and then to JSON, with the shared work done
 * in finance_rows. Insert and update do not check the case and payer themselves: a caller that
 * wants to report which link is wrong runs verify_payment_links first.
 */
#include "repositories/payment_repository.h"

#include "repositories/client_repository.h"
#include "repositories/finance_rows.h"
#include "db/rows.h"

namespace tavrilo {
namespace {

constexpr std::string_view kSelectPayments =
    "SELECT id, case_id, payer_client_id, amount_minor, payment_date, payment_method, notes, created_at, updated_at "
    "FROM payments";

using PR = PaymentRecord;
// Numbers are column places in kSelectPayments; change the two together.
constexpr RecordField<PR> kPaymentFields[] = {
    {"id", 0, &PR::id},
    {"caseId", 1, &PR::case_id},
    {"payerClientId", 2, &PR::payer_client_id},
    {"amountMinor", 3, &PR::amount_minor},
    {"paymentDate", 4, &PR::payment_date},
    {"paymentMethod", 5, &PR::payment_method, &kPaymentMethodList},
    {"notes", 6, &PR::notes},
    {"createdAt", 7, &PR::created_at},
    {"updatedAt", 8, &PR::updated_at},
};

// An entry's place in the array is its parameter number, so reordering entries means renumbering
// their SQL. The array holds pointers into the filter, which must outlive it.
std::array<finance_rows::Condition, 4> conditions_of(const PaymentFilter& f) {
  return {{{&f.payer_client_id, "payer_client_id = ?1"},
           {&f.case_id, "case_id = ?2"},
           {&f.from_date, "payment_date >= ?3"},
           {&f.to_date, "payment_date <= ?4"}}};
}

// A single-row existence check; no row and any failure give `missing`.
Status exists(db::Connection& conn, std::string_view sql, ErrorKind missing, std::string_view a,
              std::optional<std::string_view> b = std::nullopt) {
  auto st = b ? conn.query_row(sql, missing, a, *b) : conn.query_row(sql, missing, a);
  // The real failure is replaced by `missing`, so a read error here looks the same to the caller
  // as an absent row.
  if (!st.ok()) return missing;
  return {};
}

}  // namespace

RecordFields<PaymentRecord> payment_fields() { return kPaymentFields; }

bool is_payment_method(std::string_view text) {
  return kPaymentMethodList.holds(text);
}

Result<PaymentRecord> get_payment(db::Connection& conn, std::string_view id) {
  return finance_rows::read_by_id<PR>(conn, kSelectPayments, kPaymentFields, ErrorKind::PaymentNotFound, id);
}

// Newest date first; within a date the later entry first, its time compared as
// a time (the stored text drops a fraction's trailing zeros), the later insert
// first where two times tie.
std::string list_payments_sql(const PaymentFilter& filter) {
  return finance_rows::filtered_sql(kSelectPayments, conditions_of(filter), "ORDER BY payment_date DESC, julianday(created_at) DESC, rowid DESC");
}

Status write_payments(db::Connection& conn, const PaymentFilter& filter, JsonText& out) {
  // The text and the values are both derived from the same filter, so each parameter present in
  // the SQL gets its value.
  return finance_rows::write_filtered<PR>(conn, list_payments_sql(filter), conditions_of(filter), kPaymentFields, out);
}

Status insert_payment(db::Connection& conn, const PaymentRecord& r) {
  return conn.execute(
      "INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, payment_method, notes, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
      r.id, r.case_id, r.payer_client_id, r.amount_minor, r.payment_date, r.payment_method, r.notes, r.created_at);
}

// The case and the payer are editable too, so a changed pair needs the same link check as a new
// payment.
Status update_payment(db::Connection& conn, const PaymentRecord& r) {
  QX_TRY(conn.execute("UPDATE payments SET case_id = ?2, payer_client_id = ?3, amount_minor = ?4, payment_date = ?5, "
                      "payment_method = ?6, notes = ?7, updated_at = ?8 WHERE id = ?1",
                      r.id, r.case_id, r.payer_client_id, r.amount_minor, r.payment_date, r.payment_method, r.notes,
                      r.updated_at));
  return rows::changed_one(conn, ErrorKind::PaymentNotFound);
}

Status delete_payment(db::Connection& conn, std::string_view id) {
  QX_TRY(conn.execute("DELETE FROM payments WHERE id = ?1", id));
  return rows::changed_one(conn, ErrorKind::PaymentNotFound);
}

Status verify_payment_links(db::Connection& conn, std::string_view case_id, std::string_view payer_client_id) {
  // The order decides the error. An unknown case has no row in case_clients either, so testing the
  // pair first would report Validation where CaseNotFound says more. Only when both records exist
  // does a missing pair mean that the payer is not a client of this case.
  QX_TRY(exists(conn, "SELECT 1 FROM cases WHERE id = ?1", ErrorKind::CaseNotFound, case_id));
  QX_TRY(ensure_client_exists(conn, payer_client_id));
  return exists(conn, "SELECT 1 FROM case_clients WHERE case_id = ?1 AND client_id = ?2", ErrorKind::Validation,
                case_id, payer_client_id);
}

// An unknown case gives 0, the same as a case without payments; existence is not checked here.
Result<std::int64_t> sum_payments_of_case(db::Connection& conn, std::string_view case_id) {
  return finance_rows::sum(conn, kSumPaymentsOfCaseSql, case_id);
}

Result<std::int64_t> sum_payments_by_payer(db::Connection& conn, std::string_view client_id) {
  return finance_rows::sum(conn, kSumPaymentsByPayerSql, client_id);
}

}  // namespace tavrilo
