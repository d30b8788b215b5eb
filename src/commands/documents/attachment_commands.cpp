#include "commands/documents/attachment_commands.h"

#include <optional>
#include <string>

#include "base/file_system.h"
#include "base/secret.h"
#include "commands/record_support.h"
#include "commands/support.h"
#include "db/calendar_date.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"
#include "repositories/document_repository.h"
#include "services/attachment_store.h"
#include "shell/shell.h"

namespace tavrilo {

// The stored document as the page receives it (found by commands::answer_json).
void write_json(JsonText& out, const AttachmentRecord& record) { write_record(out, attachment_fields(), record); }

}  // namespace tavrilo

namespace tavrilo::commands {

namespace {

struct AttachmentInput {
  std::optional<std::string> client_id;
  std::optional<std::string> case_id;
  std::optional<std::string> power_of_attorney_id;
  std::optional<std::string> expense_id;
  std::string source_token;
  std::string category;
  std::optional<std::string> description;
  std::optional<std::string> document_date;
};

struct AttachmentUpdateInput {
  std::string id;
  std::string category;
  std::optional<std::string> description;
  std::optional<std::string> document_date;
};

const RecordLayout<AttachmentInput> kAttachmentInputLayout{
    "AttachmentInput",
    {field::optional_text("clientId", &AttachmentInput::client_id),
     field::optional_text("caseId", &AttachmentInput::case_id),
     field::optional_text("powerOfAttorneyId", &AttachmentInput::power_of_attorney_id),
     field::optional_text("expenseId", &AttachmentInput::expense_id),
     field::text("sourceToken", &AttachmentInput::source_token), field::text("category", &AttachmentInput::category),
     field::optional_text("description", &AttachmentInput::description),
     field::optional_text("documentDate", &AttachmentInput::document_date)}};

const RecordLayout<AttachmentUpdateInput> kAttachmentUpdateInputLayout{
    "AttachmentUpdateInput",
    {field::text("id", &AttachmentUpdateInput::id), field::text("category", &AttachmentUpdateInput::category),
     field::optional_text("description", &AttachmentUpdateInput::description),
     field::optional_text("documentDate", &AttachmentUpdateInput::document_date)}};

const RecordLayout<AttachmentFilter> kAttachmentListInputLayout{
    "AttachmentListInput",
    {field::optional_text("caseId", &AttachmentFilter::case_id),
     field::optional_text("clientId", &AttachmentFilter::client_id),
     field::optional_text("powerOfAttorneyId", &AttachmentFilter::power_of_attorney_id),
     field::optional_text("expenseId", &AttachmentFilter::expense_id)}};

// Trimmed; absent when nothing is left.
std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto first = text->find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text->find_last_not_of(" \t\r\n\f\v");
  return text->substr(first, last - first + 1);
}

// The checks of the form alone: category and date (and, for an add, one owner).
bool valid_details(const std::string& category, const std::optional<std::string>& document_date) {
  return is_attachment_category(category) && (!document_date || db::is_iso_date(*document_date));
}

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
    QX_ASSIGN(std::optional<std::string> expense_case, expense_case_id(conn, *expense_id));
    if (expense_case) QX_TRY(ensure_case_not_archived(conn, *expense_case));
  }
  return {};
}

// The row's stored copy as an existing regular file (a link is followed).
Result<fs::path> resolve_attachment_path(const fs::path& store_dir, db::Connection& conn, std::string_view id) {
  QX_ASSIGN(AttachmentRecord row, get_attachment(conn, id));
  QX_ASSIGN(fs::path path, stored_copy_path(store_dir, row.relative_path));
  if (!files::is_regular_file(path)) return ErrorKind::AttachmentSourceMissing;
  return path;
}

Result<AttachmentRecord> add_attachment(const App& app, const AttachmentInput& in) {
  AppState& state = *app.state;
  const int owners = in.client_id.has_value() + in.case_id.has_value() + in.power_of_attorney_id.has_value() +
                     in.expense_id.has_value();
  // Refusals of the form alone keep the token, so the page can send it again.
  if (owners != 1 || !valid_details(in.category, in.document_date)) return ErrorKind::Validation;
  QX_ASSIGN(auto files_guard, state.lock_files());
  QX_ASSIGN(fs::path source, state.take_attachment_source(in.source_token));
  // From here on the token is spent.
  if (!files::is_regular_file(source)) return ErrorKind::AttachmentSourceMissing;
  return with_vault_database(app, [&](db::Connection& conn) -> Result<AttachmentRecord> {
    QX_TRY(ensure_attachment_owner(conn, in));
    QX_TRY(ensure_attachment_case_not_archived(conn, in.case_id, in.expense_id));
    QX_ASSIGN(fs::path store, attachments_dir(app));
    const std::string file_name = source.filename().native();
    if (file_name.empty() || !db::is_valid_utf8(file_name)) return ErrorKind::Validation;
    AttachmentRecord record;
    record.id = new_uuid_v4();
    record.stored_filename = stored_name_for(record.id, stored_extension(file_name));
    record.relative_path = record.stored_filename;
    const fs::path staging = store / staging_name_for(record.stored_filename);
    const fs::path final_path = store / record.stored_filename;
    QX_ASSIGN(StoredBytes bytes, copy_into_store(source, staging));
    record.client_id = in.client_id;
    record.case_id = in.case_id;
    record.power_of_attorney_id = in.power_of_attorney_id;
    record.expense_id = in.expense_id;
    record.original_filename = file_name;
    record.category = in.category;
    record.description = trimmed_text(in.description);
    record.document_date = in.document_date;
    record.file_size_bytes = bytes.size;
    record.sha256 = std::move(bytes.sha256);
    record.created_at = db::format_timestamp_now();
    record.updated_at = record.created_at;
    QX_TRY(commit_attachment(conn, staging, final_path, record));
    return record;
  });
}

// Opening and revealing: the stored copy found through its row, handed over as
// the path itself (its bytes, whatever the home folder's name is made of).
template <class Hand>
Reply hand_stored_copy(const App& app, Call& call, Hand hand) {
  return gated_with_id(app, call, [&](const std::string& id) -> Status {
    return with_vault_database(app, [&](db::Connection& conn) -> Status {
      QX_ASSIGN(fs::path store, attachments_dir(app));
      QX_ASSIGN(fs::path path, resolve_attachment_path(store, conn, id));
      if (!hand(path).ok()) return ErrorKind::Operation;
      return {};
    });
  });
}

}  // namespace

// Asynchronous: only the session is checked before the dialog, which runs with
// the gate free; the gate is taken once it has closed, and a session that
// started or ended meanwhile refuses the pick.
Reply attachment_select_source(const App& app, Call&) {
  AppState& state = *app.state;
  auto start = begin_async_in_session(state);
  if (!start.ok()) return error_reply(start.error());
  const DialogAnswer answer = app.shell->open_file_dialog(FileDialogOptions{}, false);
  if (answer.kind == DialogAnswer::Kind::Cancelled) return error_reply(ErrorKind::Cancelled);
  if (answer.kind != DialogAnswer::Kind::Chosen || answer.paths.size() != 1) return error_reply(ErrorKind::Operation);
  const fs::path& path = answer.paths.front();
  auto guard = resume_async(state, *start);
  if (!guard.ok()) return error_reply(guard.error());
  if (auto key = state.require_unlocked(); !key.ok()) return error_reply(key.error());
  const std::string file_name = path.filename().native();
  if (file_name.empty() || !db::is_valid_utf8(file_name)) return error_reply(ErrorKind::Validation);
  if (!files::is_regular_file(path)) return error_reply(ErrorKind::AttachmentSourceMissing);
  auto token = state.remember_attachment_source(path);
  if (!token.ok()) return error_reply(token.error());
  ojson o = ojson::object();
  o["sourceToken"] = *token;
  o["filename"] = file_name;
  return Reply::success(std::move(o));
}

Reply attachment_add(const App& app, Call& call) {
  return gated_with_input(app, call, kAttachmentInputLayout, [&](const AttachmentInput& in) {
    return text_reply_of(add_attachment(app, in));
  });
}

Reply attachment_list(const App& app, Call& call) {
  return gated_with_input(app, call, kAttachmentListInputLayout, [&](const AttachmentFilter& filter) {
    return to_reply(with_vault_database(app, [&](db::Connection& conn) -> Result<JsonText> {
      JsonText out;
      QX_TRY(write_attachments(conn, filter, out));
      return out;
    }));
  });
}

Reply attachment_update(const App& app, Call& call) {
  return gated_with_input(app, call, kAttachmentUpdateInputLayout, [&](const AttachmentUpdateInput& in) {
    if (!valid_details(in.category, in.document_date)) return error_reply(ErrorKind::Validation);
    return to_reply(with_vault_database(app, [&](db::Connection& conn) -> Result<JsonText> {
      QX_ASSIGN(AttachmentRecord record, get_attachment(conn, in.id));
      QX_TRY(ensure_attachment_case_not_archived(conn, record.case_id, record.expense_id));
      record.category = in.category;
      record.description = trimmed_text(in.description);
      record.document_date = in.document_date;
      record.updated_at = db::format_timestamp_now();
      QX_TRY(update_attachment_row(conn, record));
      return answer_json(record);
    }));
  });
}

Reply attachment_open(const App& app, Call& call) {
  return hand_stored_copy(app, call, [&](const fs::path& path) { return app.shell->open_path(path); });
}

Reply attachment_reveal(const App& app, Call& call) {
  return hand_stored_copy(app, call, [&](const fs::path& path) { return app.shell->reveal_path(path); });
}

Reply attachment_remove(const App& app, Call& call) {
  return gated_with_id(app, call, [&](const std::string& id) -> Status {
    QX_ASSIGN(auto files_guard, app.state->lock_files());
    return with_vault_database(app, [&](db::Connection& conn) -> Status {
      QX_ASSIGN(AttachmentRecord record, get_attachment(conn, id));
      QX_TRY(ensure_attachment_case_not_archived(conn, record.case_id, record.expense_id));
      QX_ASSIGN(fs::path store, attachments_dir(app));
      return remove_attachment_file_and_row(conn, store, id);
    });
  });
}

}  // namespace tavrilo::commands

