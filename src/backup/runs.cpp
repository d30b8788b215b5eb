/*
 * Carries one backup run from the session's key to a recorded result, and finds the newest backup
 * file on disk. A run takes the key and the file lock, reads the security header, inserts a
 * history row, hands the work to create_backup and finishes the row with a size or an error code.
 * The search reads only the folder, so the history has no say in it.
 */
#include "backup/runs.h"

#include "config/data_dir.h"
#include "base/file_system.h"
#include "backup/writer.h"
#include "db/database.h"
#include "repositories/backup_repository.h"
#include "services/vault/security_file.h"
#include "state/app_state.h"
#include "services/vault/vault_service.h"

namespace tavrilo::backup {

std::string file_name_text(const fs::path& path) {
  // Paths here are built from UTF-8 texts; the JSON writer replaces what is not.
  return path.filename().string();
}

Result<std::string> perform_backup(const App& app, std::string_view stamp) {
  AppState& state = *app.state;
  QX_ASSIGN(DataKey key, state.require_unlocked());
  QX_ASSIGN(auto files_guard, state.lock_files());
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  SecurityFile header;
  {
    // The block frees this lock before the long copy, while files_guard is held until the function
    // returns. Repair comes first, so the header sealed into the backup is the one it leaves.
    QX_ASSIGN(auto vault_guard, state.lock_vault_files());
    QX_TRY(repair_security_file(paths.security));
    QX_ASSIGN(header, read_security_file(paths.security));
  }
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  QX_ASSIGN(db::Connection connection, db::open_vault_database(paths.database, key));
  // From here on every way out records how the run ended.
  const std::string id = new_uuid_v4();
  QX_TRY(insert_backup_run(connection, id, db::format_timestamp_now()));

  CreateBackupInput input;
  input.database = paths.database;
  input.data_key = key;
  input.header = header;
  input.backups_dir = data_dir / kBackupsFolderName;
  input.attachments_dir = data_dir / kAttachmentsFolderName;
  input.stamp = std::string(stamp);
  auto created = create_backup(input);
  if (!created.ok()) {
    const std::string code(created.error().code());
    QX_TRY(finish_backup_run(connection, id, false, std::nullopt, code, db::format_timestamp_now()));
    return std::move(created).error();
  }
  std::optional<std::int64_t> size;
  // The backup is already verified and named here, so a failed size lookup only leaves the size
  // empty and the run still counts as a success.
  if (auto info = files::status(*created); info.ok() && info.value())
    size = static_cast<std::int64_t>(info.value()->size);
  QX_TRY(finish_backup_run(connection, id, true, size, std::nullopt, db::format_timestamp_now()));
  return file_name_text(*created);
}

Result<fs::path> find_newest_backup(const fs::path& folder) {
  QX_ASSIGN(auto folder_info, files::status(folder));
  if (!folder_info) return ErrorKind::BackupMissing;
  QX_ASSIGN(auto names, files::list_dir(folder));
  std::optional<fs::path> best;
  std::int64_t best_time = 0;
  for (const auto& name : names) {
    fs::path path = folder / name;
    // Also passes over the ".creating" temporaries that create_backup writes in this folder.
    if (path.extension() != ".qxvbackup") continue;
    auto info = files::status(path);
    if (!info.ok() || !info.value()) continue;
    const std::int64_t t = info.value()->modified_ns;
    // Equal times fall back to the path, so listing order does not matter: with "a" and "b" both
    // at time 5, "b" wins whichever comes first.
    if (!best || t > best_time || (t == best_time && !(best->compare(path) > 0))) {
      best = std::move(path);
      best_time = t;
    }
  }
  if (!best) return ErrorKind::BackupMissing;
  return *best;
}

Result<fs::path> newest_backup_file(const App& app) {
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  return find_newest_backup(data_dir / kBackupsFolderName);
}

}  // namespace tavrilo::backup
