/*
 * Reads and writes rows of the attachments table; the files themselves are never touched here. One
 * column list feeds both the single read and the list, and one field table maps those columns to
 * the record and to the page's JSON. For a list, the filter is used twice, once to build the SQL
 * and once to bind it, and both must see the same values. The remaining functions check owners and
 * read narrow sets of columns for work on the stored files.
 */
#include "repositories/document_repository.h"

#include <sqlite3.h>

#include <array>


#include "db/rows.h"
#include "repositories/finance_rows.h"

namespace tavrilo {

namespace {

// Sixteen columns, numbered 0 to 15 by kAttachmentFields. A column added or moved here shifts the
// numbers of those after it, and the table below must follow.
constexpr std::string_view kDocumentColumns =
    "id, client_id, case_id, power_of_attorney_id, expense_id, original_filename, stored_filename, relative_path, "
    "mime_type, file_size_bytes, sha256, category, description, document_date, created_at, updated_at";

// The page's order of the fields, each read from its column in kDocumentColumns.
using AR = AttachmentRecord;
// The order of the entries is the page's order, while the number picks the column, so the two may
// differ: category comes ninth but reads column 11, and mimeType follows documentDate but reads
// column 8.
constexpr RecordField<AR> kAttachmentFields[] = {
    {"id", 0, &AR::id},
    {"clientId", 1, &AR::client_id},
    {"caseId", 2, &AR::case_id},
    {"powerOfAttorneyId", 3, &AR::power_of_attorney_id},
    {"expenseId", 4, &AR::expense_id},
    {"originalFilename", 5, &AR::original_filename},
    {"storedFilename", 6, &AR::stored_filename},
    {"relativePath", 7, &AR::relative_path},
    {"category", 11, &AR::category, &kAttachmentCategoryList},
    {"description", 12, &AR::description},
    {"documentDate", 13, &AR::document_date},
    {"mimeType", 8, &AR::mime_type},
    {"fileSizeBytes", 9, &AR::file_size_bytes},
    {"sha256", 10, &AR::sha256},
    {"createdAt", 14, &AR::created_at},
    {"updatedAt", 15, &AR::updated_at},
};

// The columns in kDocumentColumns' order, into `r` (whatever it held is overwritten).
Status read_attachment_row(const db::Statement& st, AttachmentRecord& r) {
  return rows::read_record<AR>(st, kAttachmentFields, r);
}

}  // namespace

RecordFields<AttachmentRecord> attachment_fields() { return kAttachmentFields; }

bool is_attachment_category(std::string_view code) {
  return kAttachmentCategoryList.holds(code);
}

Result<AttachmentRecord> get_attachment(db::Connection& conn, std::string_view id) {
  auto st = conn.query_row(std::string("SELECT ") + std::string(kDocumentColumns) + " FROM attachments WHERE id = ?1",
                           ErrorKind::AttachmentNotFound, id);
  if (!st.ok()) return ErrorKind::AttachmentNotFound;
  AttachmentRecord record;
  if (!read_attachment_row(*st, record).ok()) return ErrorKind::AttachmentNotFound;
  return record;
}

namespace {

// The owner filters, each bound to its fixed parameter number.
std::array<finance_rows::Condition, 4> owner_filters(const AttachmentFilter& f) {
  // Fixed numbers let a condition be left out without renumbering the others: with only a client
  // given, the SQL holds "client_id = ?2" and the value is still bound to 2. The conditions point
  // into `f`, which must outlive the array.
  return {{{&f.case_id, "case_id = ?1"},
           {&f.client_id, "client_id = ?2"},
           {&f.power_of_attorney_id, "power_of_attorney_id = ?3"},
           {&f.expense_id, "expense_id = ?4"}}};
}

}  // namespace

std::string attachment_list_sql(const AttachmentFilter& f) {
  // Only the given filters go into the statement (fixed column names, values
  // bound), so an owner filter is served by its index. Newest first, the times
  // compared as times (their text drops a fraction's trailing zeros), the later
  // insert first where they tie.
  return finance_rows::filtered_sql("SELECT " + std::string(kDocumentColumns) + " FROM attachments", owner_filters(f),
                                    "ORDER BY julianday(created_at) DESC, rowid DESC");
}

Status write_attachments(db::Connection& conn, const AttachmentFilter& f, JsonText& out) {
  QX_ASSIGN(db::Statement st, conn.prepare(attachment_list_sql(f)));
  // Built again from the same `f`, so that the values bound are those whose placeholders stand in
  // the statement.
  QX_TRY(finance_rows::bind_filters(st, owner_filters(f)));
  return rows::write_rows<AR>(out, st, kAttachmentFields);
}

Status insert_attachment(db::Connection& conn, const AttachmentRecord& r) {
  // The values follow the column list, not the order of the record's members: mime_type, size and
  // hash come before category. r.updated_at is not read, because ?15 fills both times.
  return conn.execute(
      "INSERT INTO attachments (id, client_id, case_id, power_of_attorney_id, expense_id, original_filename, "
      "stored_filename, relative_path, mime_type, file_size_bytes, sha256, category, description, document_date, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15)",
      r.id, r.client_id, r.case_id, r.power_of_attorney_id, r.expense_id, r.original_filename, r.stored_filename,
      r.relative_path, r.mime_type, r.file_size_bytes, r.sha256, r.category, r.description, r.document_date,
      r.created_at);
}

Status update_attachment_row(db::Connection& conn, const AttachmentRecord& r) {
  // Owners, file names, size and hash stay as stored even if `r` holds other values. The caller
  // sets r.updated_at beforehand, as no time is taken here.
  QX_TRY(conn.execute(
      "UPDATE attachments SET category = ?2, description = ?3, document_date = ?4, updated_at = ?5 WHERE id = ?1",
      r.id, r.category, r.description, r.document_date, r.updated_at));
  // This asks about the connection's latest write, so no other statement may come between it and
  // the UPDATE.
  return rows::changed_one(conn, ErrorKind::AttachmentNotFound);
}

Status delete_attachment_row(db::Connection& conn, std::string_view id) {
  QX_TRY(conn.execute("DELETE FROM attachments WHERE id = ?1", id));
  return rows::changed_one(conn, ErrorKind::AttachmentNotFound);
}

bool owner_exists(db::Connection& conn, std::string_view owner_table, std::string_view id) {
  // SQL cannot bind a table name, so it is joined into the text and must be a fixed name from the
  // code; only the id is bound. The error kind passed here is never seen, since just ok() is
  // returned.
  auto st = conn.query_row("SELECT 1 FROM " + std::string(owner_table) + " WHERE id = ?1",
                           ErrorKind::Operation, id);
  return st.ok();
}

// The two layers answer different questions: the Result tells whether the expense could be read,
// the optional whether it has a case. A caller must test the Result first, or an unknown expense
// could pass for one without a case.
Result<std::optional<std::string>> expense_case_id(db::Connection& conn, std::string_view expense_id) {
  auto st = conn.query_row("SELECT case_id FROM expenses WHERE id = ?1", ErrorKind::ExpenseNotFound, expense_id);
  if (!st.ok()) return ErrorKind::ExpenseNotFound;
  auto case_id = rows::optional_text(*st, 0);
  if (!case_id.ok()) return ErrorKind::ExpenseNotFound;
  return *case_id;
}

Result<std::vector<AttachmentCheckRow>> select_attachment_check_rows(db::Connection& connection) {
  QX_ASSIGN(db::Statement st, connection.prepare("SELECT relative_path, file_size_bytes, sha256 FROM attachments"));
  std::vector<AttachmentCheckRow> rows;
  for (;;) {
    QX_ASSIGN(bool has_row, st.step());
    if (!has_row) break;
    // The types are tested before any value is read, because SQLite converts silently: a NULL size
    // would come back as 0 and the text "12abc" as 12. The test must also come first because a
    // conversion can make the reported type meaningless. One bad row fails the whole read, so a
    // caller never gets a partial list.
    if (sqlite3_column_type(st.handle(), 0) != SQLITE_TEXT || sqlite3_column_type(st.handle(), 1) != SQLITE_INTEGER ||
        sqlite3_column_type(st.handle(), 2) != SQLITE_TEXT)
      return map_sqlite_error(SQLITE_MISMATCH, "", false);
    rows.push_back({st.column_text(0), st.column_int64(1), st.column_text(2)});
  }
  return rows;
}

Result<std::vector<AttachmentNameRow>> select_attachment_names(db::Connection& conn) {
  QX_ASSIGN(db::Statement st, conn.prepare("SELECT id, relative_path FROM attachments"));
  // Each column read can fail on its own, and the failure is then returned in place of the row, so
  // no half-filled row is handed on.
  return rows::all<AttachmentNameRow>(st, [](const db::Statement& s) -> Result<AttachmentNameRow> {
    AttachmentNameRow row;
    QX_ASSIGN(row.id, rows::text(s, 0));
    QX_ASSIGN(row.relative_path, rows::text(s, 1));
    return row;
  });
}

}  // namespace tavrilo
