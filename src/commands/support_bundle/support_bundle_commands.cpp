#include "commands/support_bundle/support_bundle_commands.h"

#include "config/data_dir.h"
#include "commands/support.h"
#include "db/database.h"
#include "logging/logging.h"
#include "repositories/settings_repository.h"
#include "services/support_bundle.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "shell/shell.h"

namespace tavrilo::commands {

namespace fs = std::filesystem;

Result<fs::path> pick_support_bundle_destination(const App& app, const std::string& filter_label) {
  FileDialogOptions options;
  options.proposed_name = kSupportBundleFileName;
  options.filters.push_back({filter_label, {"*.zip"}});
  const DialogAnswer answer = app.shell->save_file_dialog(options);
  if (answer.kind == DialogAnswer::Kind::Cancelled) return ErrorKind::Cancelled;
  if (answer.kind != DialogAnswer::Kind::Chosen || answer.paths.size() != 1) return ErrorKind::Operation;
  return answer.paths[0];
}

Status create_support_bundle(const App& app, std::uint64_t generation, const fs::path& destination) {
  AppState& state = *app.state;
  if (state.current_generation() != generation) return ErrorKind::Locked;
  fs::path data_dir;
  std::optional<db::Connection> connection;
  {
    // The key serves only to open the database; its copy goes when that is done.
    QX_ASSIGN(DataKey key, state.require_unlocked());
    QX_ASSIGN(data_dir, ensure_data_dir(app));
    if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
    QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
    QX_ASSIGN(db::Connection opened, db::open_vault_database(paths.database, key));
    connection.emplace(std::move(opened));
  }
  QX_ASSIGN(AppSettings settings, read_app_settings(*connection));
  const std::int64_t schema = db::read_schema_version(*connection);
  // What the writer still holds belongs in the bundle too.
  logging::flush_log();
  QX_ASSIGN(std::string bytes, write_support_bundle(data_dir, settings, schema, os_version()));
  // A lock (or a new session) while the archive was built: nothing is written.
  if (state.current_generation() != generation) return ErrorKind::Locked;
  if (!state.is_unlocked()) return ErrorKind::Locked;
  return write_bundle_file(data_dir, destination, bytes);
}

Reply support_bundle_save(const App& app, Call& call) {
  Args a(call);
  auto filter_label = a.text("filterLabel");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  auto start = begin_async(state, /*needs_session=*/true);
  if (!start.ok()) return error_reply(start.error());
  auto destination = pick_support_bundle_destination(app, *filter_label);
  if (!destination.ok()) return error_reply(destination.error());
  auto guard = resume_async(state, *start);
  if (!guard.ok()) return error_reply(guard.error());
  return to_reply(create_support_bundle(app, start->generation, *destination));
}

}  // namespace tavrilo::commands
