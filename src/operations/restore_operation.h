// A restore's three steps: the selection picks the backup file and remembers
// it behind a token; the prepare proves the file can be opened (with the
// session's key or the credential given) and stages it beside the live vault;
// the commit swaps the staged vault in through the journal and ends the session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "backup/restore.h"
#include "base/app.h"
#include "base/result.h"
#include "base/secret.h"

namespace tavrilo {

// The backup picked for a restore: the token that stands for it and its file's name.
struct RestoreSelection {
  std::string token;
  std::string file_name;
};

// The precondition and a new selection first, then `choose` gives the backup
// file (the caller shows the open dialog with the gate free there), then the
// precondition again and the picked file's envelope are checked before it is
// remembered; a cancel or another selection begun meanwhile answers
// "OPERATION_CANCELLED".
Result<RestoreSelection> select_backup_for_restore(const App& app,
                                                   const std::function<Result<std::filesystem::path>()>& choose);

// The credential a prepare may be given instead of the session's key. A
// recovery key comes with the new password (typed twice) the vault takes.
struct RestoreCredentialInput {
  backup::BackupCredential::Kind kind = backup::BackupCredential::Kind::Password;
  SecretString secret;
  std::optional<SecretString> new_password;
  std::optional<SecretString> confirm_password;
};

struct PreparedRestoreSummary {
  std::string token;  // names the staged restore for the commit
  std::string created_at;
  std::uint64_t document_count = 0;
  std::string password_source;
};

// Stages the backup `selection_token` names; the staged restore is remembered
// for the session `generation` behind the new token. Without a credential the
// session's key opens the backup. "VALIDATION_FAILED" for a recovery key whose
// new password is missing, differs from its confirmation or is too short.
Result<PreparedRestoreSummary> prepare_selected_restore(const App& app, const std::string& selection_token,
                                                        std::optional<RestoreCredentialInput>& credential,
                                                        std::uint64_t generation);

// Swaps in the staged restore `token` names and locks the vault. A failure once
// the journal exists locks the vault too and answers "VAULT_INTERRUPTED": the
// next vault command finishes the restore.
Status commit_prepared_restore(const App& app, const std::string& token);

}  // namespace tavrilo
