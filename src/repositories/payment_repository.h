// The payments that the clients of a case make. A payment always names a pair
// (case, payer) that exists in case_clients: the foreign key holds it, and the
// pair cannot be unlinked while a payment refers to it. Amounts are integer
// counts of minor currency units, always above zero in a stored row.
//
// Every function works on the caller's open connection and makes at most one
// write statement; none opens a transaction, asks for the session or takes the
// operation gate (the command holds the gate, so its checks stay true until its
// one write).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"
#include "db/record_fields.h"

namespace tavrilo {

// What the user writes about a payment: the form sends it and the row stores it.
struct PaymentFields {
  std::string case_id;
  std::string payer_client_id;
  std::int64_t amount_minor = 0;
  std::string payment_date;
  std::optional<std::string> payment_method;
  std::optional<std::string> notes;
  bool operator==(const PaymentFields&) const = default;
};

// One row of `payments`; its columns, in the order of every read, are the id,
// the payment's fields, then the two times (payment_fields()).
struct PaymentRecord : PaymentFields {
  std::string id;
  std::string created_at;
  std::string updated_at;
  bool operator==(const PaymentRecord&) const = default;
};

// The filters of the payment list; an absent filter does not restrict. Both
// dates are inclusive bounds.
struct PaymentFilter {
  std::optional<std::string> payer_client_id;
  std::optional<std::string> case_id;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
};

// The methods a payment may name, in the order the page offers them.
inline constexpr std::string_view kPaymentMethods[] = {"CASH", "BANK_TRANSFER", "CHEQUE", "ELECTRONIC", "OTHER"};
inline constexpr ValueList kPaymentMethodList{"PaymentMethod", kPaymentMethods};
bool is_payment_method(std::string_view text);

// The payment as the page receives it: its fields in the columns' order of every
// read of the table.
RecordFields<PaymentRecord> payment_fields();

// The payment with this id. No row, and any failure to read it, is PAYMENT_NOT_FOUND.
Result<PaymentRecord> get_payment(db::Connection& conn, std::string_view id);
// The payments that pass the present filters, newest date first, then the later
// created first, written as the page's JSON array straight from the rows; no paging.
Status write_payments(db::Connection& conn, const PaymentFilter& filter, JsonText& out);
// The statement write_payments runs: one fixed condition per present filter, so
// the index by case or by payer serves it. Values are only ever bound.
std::string list_payments_sql(const PaymentFilter& filter);
// All nine columns; created_at serves as updated_at too.
Status insert_payment(db::Connection& conn, const PaymentRecord& record);
// Everything but id and created_at; PAYMENT_NOT_FOUND when no row changed.
Status update_payment(db::Connection& conn, const PaymentRecord& record);
// PAYMENT_NOT_FOUND when there was no row.
Status delete_payment(db::Connection& conn, std::string_view id);

// The case exists (CASE_NOT_FOUND), the payer exists (CLIENT_NOT_FOUND), and the
// payer is one of the case's clients (VALIDATION_FAILED), checked in that order.
Status verify_payment_links(db::Connection& conn, std::string_view case_id, std::string_view payer_client_id);

// Sums by the database, 0 over no rows; a sum beyond 64 bits is OPERATION_FAILED.
Result<std::int64_t> sum_payments_of_case(db::Connection& conn, std::string_view case_id);
Result<std::int64_t> sum_payments_by_payer(db::Connection& conn, std::string_view client_id);

// The statements of the two sums, for the query plan tests and the benchmarks.
inline constexpr std::string_view kSumPaymentsOfCaseSql =
    "SELECT COALESCE(SUM(amount_minor), 0) FROM payments WHERE case_id = ?1";
inline constexpr std::string_view kSumPaymentsByPayerSql =
    "SELECT COALESCE(SUM(amount_minor), 0) FROM payments WHERE payer_client_id = ?1";

}  // namespace tavrilo
