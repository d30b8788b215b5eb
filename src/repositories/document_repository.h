// The `attachments` table: one row per stored document, the store's only index.
// The rows and the files of the store folder always go together (services/
// attachment_store keeps them so); this file only reads and writes rows.
#pragma once

#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"
#include "db/record_fields.h"

namespace tavrilo {

// The eight category codes, compared exactly.
inline constexpr std::string_view kAttachmentCategories[] = {"IDENTIFICATION", "POWER_OF_ATTORNEY", "CASE_FILE",
                                                             "COURT_DECISION", "EVIDENCE",          "RECEIPT",
                                                             "CORRESPONDENCE", "OTHER"};
inline constexpr ValueList kAttachmentCategoryList{"AttachmentCategory", kAttachmentCategories};
bool is_attachment_category(std::string_view code);

// One row, its fields in the order the page receives them.
struct AttachmentRecord {
  std::string id;
  std::optional<std::string> client_id;
  std::optional<std::string> case_id;
  std::optional<std::string> power_of_attorney_id;
  std::optional<std::string> expense_id;
  std::string original_filename;
  std::string stored_filename;
  std::string relative_path;
  std::string category;
  std::optional<std::string> description;
  std::optional<std::string> document_date;
  std::optional<std::string> mime_type;
  std::int64_t file_size_bytes = 0;
  std::string sha256;
  std::string created_at;
  std::string updated_at;
};

// The owner filter of a list; every given id must match.
struct AttachmentFilter {
  std::optional<std::string> case_id;
  std::optional<std::string> client_id;
  std::optional<std::string> power_of_attorney_id;
  std::optional<std::string> expense_id;
};

// The document as the page receives it, in the order above (its columns are read
// in the table's own order).
RecordFields<AttachmentRecord> attachment_fields();

// Any failure, a missing row included, is ATTACHMENT_NOT_FOUND.
Result<AttachmentRecord> get_attachment(db::Connection& conn, std::string_view id);
// The list's statement: the given owners as ?1 case, ?2 client, ?3 power of
// attorney, ?4 expense, newest first.
std::string attachment_list_sql(const AttachmentFilter& filter);
// Every row the filter selects, newest first (created_at descending), written as
// the page's JSON array straight from the rows: a list of office size is never
// held as records. The first failure to read a row ends the list.
Status write_attachments(db::Connection& conn, const AttachmentFilter& filter, JsonText& out);
// All sixteen columns; created_at goes into updated_at too.
Status insert_attachment(db::Connection& conn, const AttachmentRecord& record);
// category, description, document_date and updated_at; ATTACHMENT_NOT_FOUND when no row changed.
Status update_attachment_row(db::Connection& conn, const AttachmentRecord& record);
// One autocommitted DELETE; ATTACHMENT_NOT_FOUND when no row had the id.
Status delete_attachment_row(db::Connection& conn, std::string_view id);

// "SELECT 1 FROM <table> WHERE id = ?1" for one of the four owner tables (never
// a name from outside); any failure answers false.
bool owner_exists(db::Connection& conn, std::string_view owner_table, std::string_view id);
// The case of an expense (nullopt for an expense of a client); EXPENSE_NOT_FOUND
// for any failure to read it.
Result<std::optional<std::string>> expense_case_id(db::Connection& conn, std::string_view expense_id);

// One stored document as the store check sees it.
struct AttachmentCheckRow {
  std::string relative_path;  // the stored file name inside the store folder
  std::int64_t file_size_bytes = 0;
  std::string sha256;
};

// Every row, in the database's order. A NULL or mistyped column is a database failure.
Result<std::vector<AttachmentCheckRow>> select_attachment_check_rows(db::Connection& connection);

// The id and stored name of every row, for the unlock-time sweep of the store.
struct AttachmentNameRow {
  std::string id;
  std::string relative_path;
};
Result<std::vector<AttachmentNameRow>> select_attachment_names(db::Connection& conn);

}  // namespace tavrilo
