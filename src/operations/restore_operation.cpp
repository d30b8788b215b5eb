/*
 * Restores a backup in three calls tied together by tokens: one picks and checks the file, one
 * stages its content, one swaps it in for the live vault. Between calls the application state
 * holds the picked path and then the staged restore. Each call asks anew whether a restore is
 * allowed, since things may change between them. A successful commit locks the vault.
 */
#include "operations/restore_operation.h"

#include <memory>

#include "backup/reader.h"
#include "backup/runs.h"
#include "config/data_dir.h"
#include "services/session_database.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"
#include "state/session.h"

namespace tavrilo {

namespace fs = std::filesystem;

Result<RestoreSelection> select_backup_for_restore(const App& app, const std::function<Result<fs::path>()>& choose) {
  AppState& state = *app.state;
  QX_TRY(backup::check_restore_allowed(app));
  // Taken before the dialog and handed back with the picked path, which ties the selection to the
  // state in which the dialog opened.
  QX_ASSIGN(std::uint64_t epoch, state.begin_restore_selection());
  QX_ASSIGN(fs::path picked, choose());
  // The dialog ran with the gate free: the vault may have changed meanwhile.
  QX_TRY(backup::check_restore_allowed(app));
  // Only success matters here: the parsed envelope is discarded, and a file that fails to parse
  // gets no token.
  QX_TRY(backup::parse_backup_envelope(picked));
  RestoreSelection selection;
  selection.file_name = backup::file_name_text(picked);
  QX_ASSIGN(selection.token, state.remember_selected_backup(epoch, picked));
  return selection;
}

Result<PreparedRestoreSummary> prepare_selected_restore(const App& app, const std::string& selection_token,
                                                        std::optional<RestoreCredentialInput>& credential,
                                                        std::uint64_t generation) {
  AppState& state = *app.state;
  QX_TRY(backup::check_restore_allowed(app));
  QX_ASSIGN(fs::path selected, state.lookup_selected_backup(selection_token));
  auto session_key = state.require_unlocked();
  // A locked vault is no error here; the key is then null. The pointer refers into session_key,
  // which must outlive the calls that use it.
  const DataKey* current_key = session_key.ok() ? &session_key.value() : nullptr;

  backup::BackupCredential opening;
  const SecretString* new_password = nullptr;
  if (credential.has_value()) {
    RestoreCredentialInput& c = *credential;
    opening.kind = c.kind;
    opening.secret = std::move(c.secret);
    // Only a recovery key brings a new password, which must be present, match its confirmation and
    // be long enough. This is settled before any staging starts.
    if (c.kind == backup::BackupCredential::Kind::RecoveryKey) {
      if (!c.new_password || !c.confirm_password || c.new_password->str() != c.confirm_password->str() ||
          backup::is_password_too_short(c.new_password->str()))
        return ErrorKind::Validation;
      new_password = &*c.new_password;
    }
  }
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  QX_ASSIGN(auto staged, backup::prepare_restore(data_dir, selected, current_key, opening, new_password));
  PreparedRestoreSummary summary;
  summary.token = new_uuid_v4();
  // The summary is filled before `staged` is moved into the state; afterwards the pointer is
  // empty.
  summary.created_at = staged->created_at;
  summary.document_count = staged->document_count;
  summary.password_source = std::string(backup::password_source_text(staged->password_source));
  QX_TRY(state.remember_prepared_restore(selection_token, generation, summary.token, std::move(staged)));
  return summary;
}

Status commit_prepared_restore(const App& app, const std::string& token) {
  AppState& state = *app.state;
  QX_TRY(backup::check_restore_allowed(app));
  QX_ASSIGN(auto prepared, state.take_prepared_restore(token));
  // Moves ownership to the concrete type. If the cast gives null, prepared.data still owns the
  // object and frees it; otherwise the release below leaves `staged` as sole owner, and nothing
  // may return between the two.
  std::unique_ptr<backup::StagedRestore> staged(dynamic_cast<backup::StagedRestore*>(prepared.data.get()));
  if (staged == nullptr) return ErrorKind::Operation;
  (void)prepared.data.release();
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  auto session_key = state.require_unlocked();
  const DataKey* live_key = session_key.ok() ? &session_key.value() : nullptr;
  // The file is swapped away: no connection of this session may stay on it.
  close_kept_database(app);
  Status committed = backup::commit_restore(paths.database, data_dir / kAttachmentsFolderName,
                                            std::move(staged), live_key);
  if (!state.clear_restore().ok()) return ErrorKind::Operation;
  if (committed.ok()) return lock_vault(state);
  QX_ASSIGN(fs::path again, ensure_data_dir(app));
  // A failed commit may leave an interrupted operation behind. Then the vault is locked and
  // VaultInterrupted replaces the commit's own error; without one, that error is returned and the
  // session is not locked here.
  if (is_vault_operation_pending(again)) {
    QX_TRY(lock_vault(state));
    return ErrorKind::VaultInterrupted;
  }
  return committed;
}

}  // namespace tavrilo
