#include "commands/documents/attachment_commands.h"

#include <string>

#include "commands/record_support.h"
#include "commands/support.h"
#include "db/database.h"
#include "repositories/document_repository.h"
#include "services/attachment_service.h"
#include "shell/shell.h"

namespace tavrilo {

// The stored document as the page receives it (found by commands::answer_json).
void write_json(JsonText& out, const AttachmentRecord& record) { write_record(out, attachment_fields(), record); }

}  // namespace tavrilo

namespace tavrilo::commands {

namespace {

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

// Opening and revealing: the stored copy found through its row, handed over as
// the path itself (its bytes, whatever the home folder's name is made of).
template <class Hand>
Reply hand_stored_copy(const App& app, Call& call, Hand hand) {
  return gated_with_id(app, call, [&](const std::string& id) -> Status {
    return with_vault_database(app, [&](db::Connection& conn) -> Status {
      QX_ASSIGN(fs::path path, find_stored_copy(app, conn, id));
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
  auto source = remember_attachment_source(state, path);
  if (!source.ok()) return error_reply(source.error());
  ojson o = ojson::object();
  o["sourceToken"] = std::move(source->token);
  o["filename"] = std::move(source->file_name);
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
    if (Status valid = validate_attachment_update_input(in); !valid.ok()) return error_reply(valid.error());
    return to_reply(with_vault_database(app, [&](db::Connection& conn) -> Result<JsonText> {
      QX_ASSIGN(AttachmentRecord record, update_attachment(conn, in));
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
  return gated_with_id(app, call, [&](const std::string& id) { return remove_attachment(app, id); });
}

}  // namespace tavrilo::commands

