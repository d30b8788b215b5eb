/*
 * Stores, lists and sums expenses, mostly through the shared finance_rows helpers, to which this
 * code supplies the SELECT, the field table and the filter conditions. A list goes from the filter
 * to conditions, then to SQL, and its rows are written out as JSON. Deleting is the one operation
 * with a check of its own before the write. The links to cases matter throughout: a client's
 * expenses include those of the cases the client is a party of.
 */
#include "repositories/expense_repository.h"

#include "repositories/finance_rows.h"
#include "db/rows.h"

namespace tavrilo {
namespace {

constexpr std::string_view kSelectExpenses =
    "SELECT id, case_id, client_id, amount_minor, expense_date, expense_type, notes, created_at, updated_at "
    "FROM expenses";

using ER = ExpenseRecord;
// The numbers are positions in kSelectExpenses, which the single read and the list share, so both
// change together with this table.
constexpr RecordField<ER> kExpenseFields[] = {
    {"id", 0, &ER::id},
    {"caseId", 1, &ER::case_id},
    {"clientId", 2, &ER::client_id},
    {"amountMinor", 3, &ER::amount_minor},
    {"expenseDate", 4, &ER::expense_date},
    {"expenseType", 5, &ER::expense_type, &kExpenseTypeList},
    {"notes", 6, &ER::notes},
    {"createdAt", 7, &ER::created_at},
    {"updatedAt", 8, &ER::updated_at},
};

std::array<finance_rows::Condition, 4> conditions_of(const ExpenseFilter& f) {
  // The brackets keep the OR whole beside other conditions, and ?1 is bound once for both places.
  // IN tests each expense once, where a join could repeat it. Both date bounds are inclusive, so
  // the same day in from_date and to_date selects that day.
  return {{{&f.client_id, "(client_id = ?1 OR case_id IN (SELECT case_id FROM case_clients WHERE client_id = ?1))"},
           {&f.case_id, "case_id = ?2"},
           {&f.from_date, "expense_date >= ?3"},
           {&f.to_date, "expense_date <= ?4"}}};
}

}  // namespace

RecordFields<ExpenseRecord> expense_fields() { return kExpenseFields; }

bool is_expense_type(std::string_view text) {
  return kExpenseTypeList.holds(text);
}

Result<ExpenseRecord> get_expense(db::Connection& conn, std::string_view id) {
  return finance_rows::read_by_id<ER>(conn, kSelectExpenses, kExpenseFields, ErrorKind::ExpenseNotFound, id);
}

// Newest date first; within a date the later entry first, its time compared as
// a time (the stored text drops a fraction's trailing zeros), the later insert
// first where two times tie.
std::string list_expenses_sql(const ExpenseFilter& filter) {
  return finance_rows::filtered_sql(kSelectExpenses, conditions_of(filter), "ORDER BY expense_date DESC, julianday(created_at) DESC, rowid DESC");
}

Status write_expenses(db::Connection& conn, const ExpenseFilter& filter, JsonText& out) {
  // The conditions are made from the same filter as the SQL, so each placeholder in the text gets
  // its value.
  return finance_rows::write_filtered<ER>(conn, list_expenses_sql(filter), conditions_of(filter), kExpenseFields, out);
}

Status insert_expense(db::Connection& conn, const ExpenseRecord& r) {
  return conn.execute(
      "INSERT INTO expenses (id, case_id, client_id, amount_minor, expense_date, expense_type, notes, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
      r.id, r.case_id, r.client_id, r.amount_minor, r.expense_date, r.expense_type, r.notes, r.created_at);
}

Status update_expense(db::Connection& conn, const ExpenseRecord& r) {
  // Both links are written in one statement, so an expense moves from a case to a client without
  // ever holding both: case_id becomes NULL as client_id is set.
  QX_TRY(conn.execute("UPDATE expenses SET case_id = ?2, client_id = ?3, amount_minor = ?4, expense_date = ?5, "
                      "expense_type = ?6, notes = ?7, updated_at = ?8 WHERE id = ?1",
                      r.id, r.case_id, r.client_id, r.amount_minor, r.expense_date, r.expense_type, r.notes,
                      r.updated_at));
  return rows::changed_one(conn, ErrorKind::ExpenseNotFound);
}

Status delete_expense(db::Connection& conn, std::string_view id) {
  // Deleting the row would cascade to its documents' rows and leave their files
  // behind, so the documents are removed first, through their own command.
  QX_ASSIGN(db::Statement count, conn.prepare("SELECT COUNT(*) FROM attachments WHERE expense_id = ?1"));
  QX_TRY(count.bind_text(1, id));
  QX_ASSIGN(bool row, count.step());
  // COUNT(*) without grouping always gives one row, so having none is a failure and not a count of
  // zero.
  if (!row) return ErrorKind::Operation;
  QX_ASSIGN(std::int64_t attachments, rows::integer(count, 0));
  if (attachments > 0) return ErrorKind::ExpenseHasAttachments;
  // The count and this DELETE are separate statements and form one unit only inside a transaction
  // of the caller's. An unknown id has a count of 0, gets this far, deletes nothing and is
  // reported by the next line.
  QX_TRY(conn.execute("DELETE FROM expenses WHERE id = ?1", id));
  return rows::changed_one(conn, ErrorKind::ExpenseNotFound);
}

Result<std::int64_t> sum_expenses_of_case(db::Connection& conn, std::string_view case_id) {
  return finance_rows::sum(conn, kSumExpensesOfCaseSql, case_id);
}

// An expense of a case counts in full for every client of that case: 500 on a case with two
// clients adds 500 to each one's sum, so these sums must not be added up across clients.
Result<std::int64_t> sum_expenses_for_client(db::Connection& conn, std::string_view client_id) {
  return finance_rows::sum(conn, kSumExpensesForClientSql, client_id);
}

}  // namespace tavrilo
