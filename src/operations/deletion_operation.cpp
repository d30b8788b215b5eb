/*
 * Packs the safety backup into a callback and hands it to the deletion service, which runs it at
 * its own point of the deletion. The callback checks the destination where a delete-all needs one,
 * makes a backup named by the current time, then copies it if a destination was given. The first
 * error ends the callback and is returned to the service.
 */
#include "operations/deletion_operation.h"

#include <chrono>
#include <ctime>
#include <string>

#include "backup/copy.h"
#include "backup/runs.h"
#include "base/file_system.h"
#include "config/data_dir.h"
#include "services/vault/journal.h"
#include "state/app_state.h"

namespace tavrilo {

namespace fs = std::filesystem;

namespace {

// The safety-backup stamp: the current UTC time, "YYYY-MM-DD-HH-MM-SS".
Result<std::string> safety_backup_stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  if (gmtime_r(&now, &tm) == nullptr) return ErrorKind::Operation;
  char buf[32];
  // "2026-03-01-09-40-11" is 19 characters; any other length, such as that of a five-digit year,
  // is refused.
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d-%H-%M-%S", &tm) != 19) return ErrorKind::Operation;
  return std::string(buf);
}

// The copy of a delete-all's safety backup must survive the delete-all: its
// folder lies outside the data folder.
Status check_safety_copy_destination(const fs::path& data_dir, const std::optional<fs::path>& destination) {
  if (!destination) return ErrorKind::Validation;
  // A bare "copy" has no parent and "/copy" has the root as parent, so both are refused;
  // "/media/usb/copy" passes if "/media/usb" is a folder.
  const fs::path parent = destination->parent_path();
  if (parent.empty() || parent == destination->root_path()) return ErrorKind::Validation;
  if (!files::is_directory(parent)) return AppError::io(parent.string() + ": no such folder");
  return backup::check_backup_destination(data_dir, {}, *destination);
}

SafetyBackup safety_backup_for(const App& app, const DeletionInput& input, const std::optional<fs::path>& destination) {
  // Captures its arguments by reference, so it may only run while the caller's arguments live, as
  // they do within commit_deletion.
  return [&app, &input, &destination](const fs::path& data_dir) -> Status {
    if (input.target.kind == DeletionKind::All) QX_TRY(check_safety_copy_destination(data_dir, destination));
    QX_ASSIGN(std::string stamp, safety_backup_stamp());
    QX_ASSIGN(std::string name, backup::perform_backup(app, stamp));
    if (destination)
      QX_TRY(backup::copy_backup_to(data_dir, data_dir / backup::kBackupsFolderName / name, *destination));
    return {};
  };
}

}  // namespace

Status ready_for_safety_copy(const App& app) {
  QX_TRY(app.state->require_unlocked());
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  return {};
}

Result<DeletionCommitResult> commit_deletion(const App& app, const DeletionInput& input,
                                             const std::optional<fs::path>& copy_destination) {
  return execute_deletion(app, input, safety_backup_for(app, input, copy_destination));
}

}  // namespace tavrilo
