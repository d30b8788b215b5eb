// The work of the document commands: adding a picked file to the attachment
// store with its row, changing a document's details, finding its stored copy
// and removing it. The form's own checks come first and need no vault; the
// owner must exist, and a document that concerns an archived case (directly or
// through its expense) is read-only. Each operation that opens the vault's
// database does so itself, with the session's key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/result.h"
#include "db/database.h"
#include "repositories/document_repository.h"
#include "state/app_state.h"

namespace tavrilo {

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

// A picked file as the page may then name it: the token for the add and the
// file's name.
struct AttachmentSource {
  std::string token;
  std::string file_name;
};

// VALIDATION unless the category is one of the known ones and the date, when
// given, is a real calendar day.
Status validate_attachment_update_input(const AttachmentUpdateInput& input);

// Remembers the file the owner picked, once the dialog has closed and the gate
// is held again: in a session, a name that is UTF-8, a regular file.
Result<AttachmentSource> remember_attachment_source(AppState& state, const std::filesystem::path& path);
// Copies the file the token names into the store and writes its row. Refusals
// of the form alone (not exactly one owner, a bad category or date) keep the
// token, so the page can send it again; from the moment the store is locked
// and the token read, it is spent.
Result<AttachmentRecord> add_attachment(const App& app, const AttachmentInput& input);
// The new category, description (trimmed, absent when blank) and date of a
// stored document; the form is checked by validate_attachment_update_input first.
Result<AttachmentRecord> update_attachment(db::Connection& conn, const AttachmentUpdateInput& input);
// The document's stored copy as an existing regular file (a link is followed).
Result<std::filesystem::path> find_stored_copy(const App& app, db::Connection& conn, std::string_view id);
// Removes the stored copy and the row, the store locked meanwhile.
Status remove_attachment(const App& app, const std::string& id);

}  // namespace tavrilo
