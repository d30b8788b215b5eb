// The office's expenses: each charged to a case, to a client, or to neither (an
// expense of the office itself), never to both; two triggers refuse a write that
// sets both links with LINK_CASE_OR_CLIENT. Documents may belong to an expense
// (attachments.expense_id, deleted with it), so an expense that still has any is
// never deleted.
//
// Every function works on the caller's open connection and makes at most one
// write statement; none opens a transaction, asks for the session or takes the
// operation gate.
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

// What the user writes about an expense: the form sends it and the row stores it.
struct ExpenseFields {
  std::optional<std::string> case_id;
  std::optional<std::string> client_id;
  std::int64_t amount_minor = 0;
  std::string expense_date;
  std::string expense_type;
  std::optional<std::string> notes;
  bool operator==(const ExpenseFields&) const = default;
};

// One row of `expenses`; its columns, in the order of every read, are the id,
// the expense's fields, then the two times (expense_fields()).
struct ExpenseRecord : ExpenseFields {
  std::string id;
  std::string created_at;
  std::string updated_at;
  bool operator==(const ExpenseRecord&) const = default;
};

// The filters of the expense list. The client filter matches the client's own
// expenses and every expense of every case the client is a party of.
struct ExpenseFilter {
  std::optional<std::string> client_id;
  std::optional<std::string> case_id;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
};

inline constexpr std::string_view kExpenseTypes[] = {"COURT_FEE", "TRANSPORT", "OFFICE_SUPPLIES", "EXPERT_FEE",
                                                     "OTHER"};
inline constexpr ValueList kExpenseTypeList{"ExpenseType", kExpenseTypes};
bool is_expense_type(std::string_view text);

// The expense as the page receives it: its fields in the columns' order of every
// read of the table.
RecordFields<ExpenseRecord> expense_fields();

// The expense with this id. No row, and any failure to read it, is EXPENSE_NOT_FOUND.
Result<ExpenseRecord> get_expense(db::Connection& conn, std::string_view id);
// The expenses that pass the present filters, newest date first, then the later
// created first, written as the page's JSON array straight from the rows; no paging.
Status write_expenses(db::Connection& conn, const ExpenseFilter& filter, JsonText& out);
std::string list_expenses_sql(const ExpenseFilter& filter);
// All nine columns; created_at serves as updated_at too.
Status insert_expense(db::Connection& conn, const ExpenseRecord& record);
// Everything but id and created_at; EXPENSE_NOT_FOUND when no row changed.
Status update_expense(db::Connection& conn, const ExpenseRecord& record);
// EXPENSE_HAS_ATTACHMENTS (nothing deleted) while a document belongs to the
// expense; EXPENSE_NOT_FOUND when there was no row.
Status delete_expense(db::Connection& conn, std::string_view id);

// Sums by the database, 0 over no rows; a sum beyond 64 bits is OPERATION_FAILED.
Result<std::int64_t> sum_expenses_of_case(db::Connection& conn, std::string_view case_id);
// Each expense once: the client's own and every expense of the client's cases.
Result<std::int64_t> sum_expenses_for_client(db::Connection& conn, std::string_view client_id);

inline constexpr std::string_view kSumExpensesOfCaseSql =
    "SELECT COALESCE(SUM(amount_minor), 0) FROM expenses WHERE case_id = ?1";
inline constexpr std::string_view kSumExpensesForClientSql =
    "SELECT COALESCE(SUM(amount_minor), 0) FROM expenses "
    "WHERE client_id = ?1 OR case_id IN (SELECT case_id FROM case_clients WHERE client_id = ?1)";

}  // namespace tavrilo
