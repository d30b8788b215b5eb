/*
 * Coordinates the attachment rows, the files in the store and the session's picked-file tokens. A
 * picked path is exchanged for a token; adding spends that token, checks the owner and its case,
 * copies the file under a staging name and then commits row and final name together. Adding and
 * removing hold the store's file lock from before the database is opened until they return.
 * Changing details touches the row alone, and changes to a stored document take its owner from the
 * row, not from the caller.
 */
#include "services/attachment_service.h"

#include "base/file_system.h"
#include "base/secret.h"
#include "db/calendar_date.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"
#include "services/attachment_store.h"
#include "services/session_database.h"
#include "state/app_state.h"

namespace tavrilo {

namespace fs = std::filesystem;

namespace {

// Trimmed; absent when nothing is left.
std::optional<std::string> trimmed_attachment_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // Only these ASCII blanks count. For two spaces, "a b" and a newline, first is 2 and last is 4,
  // so 3 characters are kept, the inner space included.
  const auto first = text->find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text->find_last_not_of(" \t\r\n\f\v");
  return text->substr(first, last - first + 1);
}

// The checks of the form alone: category and date (and, for an add, one owner).
bool valid_attachment_details(const std::string& category, const std::optional<std::string>& document_date) {
  return is_attachment_category(category) && (!document_date || db::is_iso_date(*document_date));
}

// Checks whichever owner ids are present, and the first missing one decides the error. The table
// names are fixed here and never come from the input. It does not count owners; add_attachment
// does that beforehand.
Status ensure_attachment_owner(db::Connection& conn, const AttachmentInput& in) {
  struct Owner {
    const std::optional<std::string>& id;
    std::string_view table;
    ErrorKind missing;
  };
  const Owner owners[] = {{in.client_id, "clients", ErrorKind::ClientNotFound},
                          {in.case_id, "cases", ErrorKind::CaseNotFound},
                          {in.power_of_attorney_id, "powers_of_attorney", ErrorKind::PowerOfAttorneyNotFound},
                          {in.expense_id, "expenses", ErrorKind::ExpenseNotFound}};
  for (const auto& owner : owners)
    if (owner.id && !owner_exists(conn, owner.table, *owner.id)) return owner.missing;
  return {};
}

// Writes that concern a case wait for it to be active: the owner case, or the
// case of the owner expense. Clients and powers of attorney never block.
Status ensure_attachment_case_not_archived(db::Connection& conn, const std::optional<std::string>& case_id,
                                           const std::optional<std::string>& expense_id) {
  if (case_id) QX_TRY(ensure_case_not_archived(conn, *case_id));
  if (expense_id) {
    // An expense need not belong to a case; one without a case passes.
    QX_ASSIGN(std::optional<std::string> expense_case, expense_case_id(conn, *expense_id));
    if (expense_case) QX_TRY(ensure_case_not_archived(conn, *expense_case));
  }
  return {};
}

}  // namespace

Status validate_attachment_update_input(const AttachmentUpdateInput& input) {
  return valid_attachment_details(input.category, input.document_date) ? Status{} : Status(ErrorKind::Validation);
}

Result<AttachmentRecord> add_attachment(const App& app, const AttachmentInput& in) {
  AppState& state = *app.state;
  // Each has_value() adds 0 or 1, so a client together with a case gives 2 and is refused, as is a
  // sum of 0.
  const int owners = in.client_id.has_value() + in.case_id.has_value() + in.power_of_attorney_id.has_value() +
                     in.expense_id.has_value();
  // Refusals of the form alone keep the token, so the page can send it again.
  if (owners != 1 || !valid_attachment_details(in.category, in.document_date)) return ErrorKind::Validation;
  // Held until the function returns, so the copy, the rename and the row's commit all happen under
  // one lock.
  QX_ASSIGN(auto files_guard, state.lock_files());
  QX_ASSIGN(fs::path source, state.take_attachment_source(in.source_token));
  // From here on the token is spent.
  if (!files::is_regular_file(source)) return ErrorKind::AttachmentSourceMissing;
  return with_vault_database(app, [&](db::Connection& conn) -> Result<AttachmentRecord> {
    // Owner and archive checks come before the copy, so a refusal here leaves no file in the
    // store.
    QX_TRY(ensure_attachment_owner(conn, in));
    QX_TRY(ensure_attachment_case_not_archived(conn, in.case_id, in.expense_id));
    QX_ASSIGN(fs::path store, attachments_dir(app));
    const std::string file_name = source.filename().native();
    if (file_name.empty() || !db::is_valid_utf8(file_name)) return ErrorKind::Validation;
    AttachmentRecord record;
    // The id is made before the copy because the file names derive from it: "scan.pdf" is stored
    // as "<id>.pdf" and staged as ".<id>.pdf.partial". Without a usable extension the stored name
    // is the bare id.
    record.id = new_uuid_v4();
    record.stored_filename = stored_name_for(record.id, stored_extension(file_name));
    record.relative_path = record.stored_filename;
    const fs::path staging = store / staging_name_for(record.stored_filename);
    const fs::path final_path = store / record.stored_filename;
    // Runs before commit_attachment opens its transaction, so a large copy does not prolong it.
    // Size and digest come from reading the staged copy back, and so describe the stored bytes
    // rather than the source.
    QX_ASSIGN(StoredBytes bytes, copy_into_store(source, staging));
    record.client_id = in.client_id;
    record.case_id = in.case_id;
    record.power_of_attorney_id = in.power_of_attorney_id;
    record.expense_id = in.expense_id;
    record.original_filename = file_name;
    record.category = in.category;
    record.description = trimmed_attachment_text(in.description);
    record.document_date = in.document_date;
    record.file_size_bytes = bytes.size;
    record.sha256 = std::move(bytes.sha256);
    record.created_at = db::format_timestamp_now();
    record.updated_at = record.created_at;
    // On failure this drops the staged and the final file, so no clean-up is needed here.
    QX_TRY(commit_attachment(conn, staging, final_path, record));
    return record;
  });
}

Result<AttachmentSource> remember_attachment_source(AppState& state, const fs::path& path) {
  QX_TRY(state.require_unlocked());
  std::string file_name = path.filename().native();
  // A path ending in a slash has an empty file name and is refused.
  if (file_name.empty() || !db::is_valid_utf8(file_name)) return ErrorKind::Validation;
  if (!files::is_regular_file(path)) return ErrorKind::AttachmentSourceMissing;
  // Comes last, so a refused pick leaves no token behind. The caller gets the token and the name,
  // not the path.
  QX_ASSIGN(std::string token, state.remember_attachment_source(path));
  return AttachmentSource{std::move(token), std::move(file_name)};
}

Result<AttachmentRecord> update_attachment(db::Connection& conn, const AttachmentUpdateInput& input) {
  // Starts from the stored row, so fields the form does not send, such as the owner, file name and
  // digest, keep their values.
  QX_ASSIGN(AttachmentRecord record, get_attachment(conn, input.id));
  QX_TRY(ensure_attachment_case_not_archived(conn, record.case_id, record.expense_id));
  record.category = input.category;
  record.description = trimmed_attachment_text(input.description);
  record.document_date = input.document_date;
  record.updated_at = db::format_timestamp_now();
  QX_TRY(update_attachment_row(conn, record));
  return record;
}

Result<fs::path> find_stored_copy(const App& app, db::Connection& conn, std::string_view id) {
  QX_ASSIGN(fs::path store, attachments_dir(app));
  QX_ASSIGN(AttachmentRecord row, get_attachment(conn, id));
  // Refuses a stored name with a separator or control character, and a store folder that is itself
  // a symlink, so the path stays directly inside the store.
  QX_ASSIGN(fs::path path, stored_copy_path(store, row.relative_path));
  if (!files::is_regular_file(path)) return ErrorKind::AttachmentSourceMissing;
  return path;
}

Status remove_attachment(const App& app, const std::string& id) {
  // Taken before the database is opened, in the same order as add_attachment; keep the two alike,
  // since opposite orders could deadlock.
  QX_ASSIGN(auto files_guard, app.state->lock_files());
  return with_vault_database(app, [&](db::Connection& conn) -> Status {
    // Read here for the case check; the removal below reads the row again by id.
    QX_ASSIGN(AttachmentRecord record, get_attachment(conn, id));
    QX_TRY(ensure_attachment_case_not_archived(conn, record.case_id, record.expense_id));
    QX_ASSIGN(fs::path store, attachments_dir(app));
    // Renames the file to "<id>.deleting", deletes the row, then removes the file; if the row
    // cannot be deleted, the file gets its old name back.
    return remove_attachment_file_and_row(conn, store, id);
  });
}

}  // namespace tavrilo
