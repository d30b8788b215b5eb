#include "commands/support_bundle/support_bundle_commands.h"

#include "config/data_dir.h"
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

namespace {

// Gathers the facts from the unlocked vault, builds the archive and writes it:
// under the gate taken again after the dialog.
Status create_support_bundle(Context& ctx, const fs::path& destination) {
  const App& app = ctx.app;
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  AppSettings settings;
  std::int64_t schema = 0;
  QX_TRY(with_vault_database(app, [&](db::Connection& conn) -> Status {
    QX_ASSIGN(settings, read_app_settings(conn));
    schema = db::read_schema_version(conn);
    return {};
  }));
  // What the writer still holds belongs in the bundle too.
  logging::flush_log();
  QX_ASSIGN(std::string bytes, write_support_bundle(data_dir, settings, schema, os_version()));
  // A lock (or a new session) while the archive was built: nothing is written.
  if (ctx.session_changed() || !ctx.state().is_unlocked()) return ErrorKind::Locked;
  return write_bundle_file(data_dir, destination, bytes);
}

}  // namespace

Status support_bundle_save(Context& ctx, const std::string& filter_label) {
  QX_ASSIGN(fs::path destination,
            ctx.with_gate_free([&] { return pick_support_bundle_destination(ctx.app, filter_label); }));
  return create_support_bundle(ctx, destination);
}

}  // namespace tavrilo::commands
