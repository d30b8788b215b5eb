/*
 * Decodes the input of the attachment commands and carries the commands out through the services,
 * the repository and the shell. Adding a document takes two calls: selecting a source remembers
 * the picked path and answers with a token, and the add names its file by a source token. Opening
 * and revealing share one helper that finds the stored copy and differ in the shell call they hand
 * it.
 */
#include "commands/documents/attachment_commands.h"

#include <string>

#include "commands/record_support.h"
#include "db/database.h"
#include "db/record_fields.h"
#include "repositories/document_repository.h"
#include "services/attachment_service.h"
#include "shell/shell.h"

namespace tavrilo {

// The stored document as the page receives it (found by commands::answer_json).
void write_json(JsonText& out, const AttachmentRecord& record) { write_record(out, attachment_fields(), record); }

}  // namespace tavrilo

namespace tavrilo::commands {

// Decoding leaves each of the four owner ids optional, so a record without any of them gets past
// this table. The source token and the category are required.
const RecordLayout<AttachmentInput> kAttachmentInputLayout{
    "AttachmentInput",
    {field::optional_text("clientId", &AttachmentInput::client_id),
     field::optional_text("caseId", &AttachmentInput::case_id),
     field::optional_text("powerOfAttorneyId", &AttachmentInput::power_of_attorney_id),
     field::optional_text("expenseId", &AttachmentInput::expense_id),
     field::text("sourceToken", &AttachmentInput::source_token), field::one_of(field::text("category", &AttachmentInput::category), kAttachmentCategoryList),
     field::optional_text("description", &AttachmentInput::description),
     field::optional_text("documentDate", &AttachmentInput::document_date)}};

// Has no owner ids and no source token, so an update's input cannot name another owner or another
// file.
const RecordLayout<AttachmentUpdateInput> kAttachmentUpdateInputLayout{
    "AttachmentUpdateInput",
    {field::text("id", &AttachmentUpdateInput::id), field::one_of(field::text("category", &AttachmentUpdateInput::category), kAttachmentCategoryList),
     field::optional_text("description", &AttachmentUpdateInput::description),
     field::optional_text("documentDate", &AttachmentUpdateInput::document_date)}};

// Here caseId comes before clientId, the reverse of kAttachmentInputLayout, so an array laid out
// for one is misread by the other.
const RecordLayout<AttachmentFilter> kAttachmentListInputLayout{
    "AttachmentListInput",
    {field::optional_text("caseId", &AttachmentFilter::case_id),
     field::optional_text("clientId", &AttachmentFilter::client_id),
     field::optional_text("powerOfAttorneyId", &AttachmentFilter::power_of_attorney_id),
     field::optional_text("expenseId", &AttachmentFilter::expense_id)}};

namespace {

// Opening and revealing: the stored copy found through its row, handed over as
// the path itself (its bytes, whatever the home folder's name is made of).
template <class Hand>
Status hand_stored_copy(Context& ctx, const std::string& id, Hand hand) {
  // A failed lookup is returned with its own error, while a failure of the shell is reduced to
  // ErrorKind::Operation, whatever the shell gave as its cause.
  QX_ASSIGN(fs::path path, find_stored_copy(ctx.app, ctx.db(), id));
  if (!hand(path).ok()) return ErrorKind::Operation;
  return {};
}

// The page gets the token and the file name; the chosen path is not a field of this answer.
constexpr RecordField<AttachmentSource> kAttachmentSourceFields[] = {
    {"sourceToken", -1, &AttachmentSource::token},
    {"filename", -1, &AttachmentSource::file_name},
};

}  // namespace

RecordFields<AttachmentSource> attachment_source_fields() { return kAttachmentSourceFields; }

Result<JsonText> attachment_select_source(Context& ctx) {
  const App& app = ctx.app;
  // The gate is let go just for the dialog, so other work need not wait for the user. A failure in
  // this step returns before a source is remembered.
  QX_ASSIGN(fs::path path, ctx.with_gate_free([&]() -> Result<fs::path> {
              return single_chosen_path(app.shell->open_file_dialog(FileDialogOptions{}, false));
            }));
  // Kept outside the lambda because it changes the session state, which needs the gate held again.
  QX_ASSIGN(AttachmentSource source, remember_attachment_source(ctx.state(), path));
  return record_text(kAttachmentSourceFields, source);
}

Reply attachment_add(Context& ctx, const AttachmentInput& input) {
  return text_reply_of(add_attachment(ctx.app, input));
}

Result<JsonText> attachment_update(Context& ctx, const AttachmentUpdateInput& input) {
  // Works on the database alone and answers with the updated record, written by the write_json at
  // the top.
  QX_ASSIGN(AttachmentRecord record, update_attachment(ctx.db(), input));
  return answer_json(record);
}

Status attachment_open(Context& ctx, const std::string& id) {
  return hand_stored_copy(ctx, id, [&](const fs::path& path) { return ctx.app.shell->open_path(path); });
}

Status attachment_reveal(Context& ctx, const std::string& id) {
  return hand_stored_copy(ctx, id, [&](const fs::path& path) { return ctx.app.shell->reveal_path(path); });
}

Status attachment_remove(Context& ctx, const std::string& id) { return remove_attachment(ctx.app, id); }

}  // namespace tavrilo::commands
