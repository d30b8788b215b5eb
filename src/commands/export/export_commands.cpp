#include "commands/export/export_commands.h"

#include "base/file_system.h"
#include "commands/support.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "services/export_service.h"
#include "services/vault/journal.h"
#include "shell/shell.h"

namespace tavrilo::commands {

namespace {

namespace fs = std::filesystem;

// The native dialog for one folder, with nothing of the application's own in it.
Result<fs::path> pick_export_folder(const App& app) {
  const DialogAnswer answer = app.shell->pick_folder_dialog(FileDialogOptions{});
  if (answer.kind == DialogAnswer::Kind::Cancelled) return ErrorKind::Cancelled;
  if (answer.kind != DialogAnswer::Kind::Chosen || answer.paths.size() != 1) return ErrorKind::Operation;
  return answer.paths[0];
}

Result<ojson> perform_export(const App& app, const fs::path& picked, const std::optional<std::string>& case_id,
                             const std::string& stamp, std::uint64_t generation) {
  AppState& state = *app.state;
  QX_ASSIGN(OperationGuard gate, resume_async(state, AsyncStart{generation}));
  QX_ASSIGN(DataKey key, state.require_unlocked());
  // Nothing else reads or changes the attachment store while its files are copied.
  QX_ASSIGN(auto files_guard, state.lock_files());
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  QX_ASSIGN(fs::path destination, exports::validate_export_destination(data_dir, picked));
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(db::Connection connection, db::open_vault_database(paths.database, key));
  QX_ASSIGN(fs::path folder, exports::run_export(connection, data_dir, destination, case_id,
                                                 stamp, state, generation));
  const fs::path name = folder.filename();
  std::string folder_name = name.string();
  if (folder_name.empty() || !db::is_valid_utf8(folder_name)) return ErrorKind::Operation;
  QX_ASSIGN(std::string token, state.remember_export(generation, folder));
  ojson result = ojson::object();
  result["token"] = std::move(token);
  result["folderName"] = std::move(folder_name);
  return result;
}

}  // namespace

// Asynchronous: the gate and the session are checked before the folder dialog,
// the gate is free while it is open, and the whole export then runs under the
// gate again, refused with "APP_LOCKED" if the session changed meanwhile.
Reply export_create(const App& app, Call& call) {
  Args a(call);
  auto case_id = a.optional_text("caseId");
  auto stamp = a.text("stamp");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  std::uint64_t generation = 0;
  {
    auto gate = state.begin_operation();
    if (!gate.ok()) return error_reply(gate.error());
    auto key = state.require_unlocked();  // proves a session; wiped at once
    if (!key.ok()) return error_reply(key.error());
    generation = state.current_generation();
  }
  auto picked = pick_export_folder(app);
  if (!picked.ok()) return error_reply(picked.error());
  return to_reply(perform_export(app, *picked, *case_id, *stamp, generation));
}

// Asynchronous like its sibling; the token is not used up, so the same export
// can be shown again until the next export or the end of the session.
Reply export_reveal(const App& app, Call& call) {
  Args a(call);
  auto token = a.text("token");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  const AsyncStart start{state.current_generation()};
  auto gate = resume_async(state, start);
  if (!gate.ok()) return error_reply(gate.error());
  auto folder = state.lookup_export_folder(*token);
  if (!folder.ok()) return error_reply(folder.error());
  auto canonical = files::canonical(*folder);
  if (!canonical.ok()) return error_reply(AppError::io("export folder: " + canonical.error().display()));
  if (Status shown = app.shell->reveal_path(*canonical); !shown.ok()) return error_reply(ErrorKind::Operation);
  return Reply::success();
}

}  // namespace tavrilo::commands
