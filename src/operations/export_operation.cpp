/*
 * Runs one export from unlocked session to token, each step returning its error before the next
 * begins. The attachment lock is taken before the check for an interrupted vault operation and
 * held until the function returns, so it covers the whole copy. The second function turns a token
 * back into a folder path.
 */
#include "operations/export_operation.h"

#include "base/file_system.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "services/export_service.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"

namespace tavrilo {

namespace fs = std::filesystem;

Result<ExportCreated> create_export(const App& app, const fs::path& picked, const std::optional<std::string>& case_id,
                                    const std::string& stamp, std::uint64_t generation) {
  AppState& state = *app.state;
  QX_ASSIGN(DataKey key, state.require_unlocked());
  // Nothing else reads or changes the attachment store while its files are copied.
  QX_ASSIGN(auto files_guard, state.lock_files());
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  QX_ASSIGN(fs::path destination, exports::validate_export_destination(data_dir, picked));
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(db::Connection connection, db::open_vault_database(paths.database, key));
  QX_ASSIGN(fs::path folder, exports::run_export(connection, data_dir, destination, case_id, stamp, state, generation));
  const fs::path name = folder.filename();
  std::string folder_name = name.string();
  // Checked before a token is made, so no token is given out for a folder whose name cannot be
  // returned as UTF-8 text.
  if (folder_name.empty() || !db::is_valid_utf8(folder_name)) return ErrorKind::Operation;
  QX_ASSIGN(std::string token, state.remember_export(generation, folder));
  return ExportCreated{std::move(token), std::move(folder_name)};
}

Result<fs::path> export_folder_to_reveal(const App& app, const std::string& token) {
  QX_ASSIGN(fs::path folder, app.state->lookup_export_folder(token));
  auto canonical = files::canonical(folder);
  // Resolved at each call, since the folder may have been moved or deleted after the export; a
  // failure becomes an I/O error.
  if (!canonical.ok()) return AppError::io("export folder: " + canonical.error().display());
  return std::move(canonical).value();
}

}  // namespace tavrilo
