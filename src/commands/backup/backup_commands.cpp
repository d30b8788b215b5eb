#include "commands/backup/backup_commands.h"

#include "config/data_dir.h"
#include "backup/copy.h"
#include "backup/runs.h"
#include "commands/guarded_work.h"
#include "commands/support.h"
#include "db/database.h"
#include "repositories/backup_repository.h"
#include "shell/shell.h"
#include "services/vault/vault_service.h"

namespace tavrilo::commands {

// Asynchronous: the whole run happens on the pool, under the gate; a session
// that ended or changed meanwhile turns the answer into "APP_LOCKED" although
// the file and its SUCCEEDED row stay.
Reply backup_create(const App& app, Call& call) {
  Args a(call);
  auto stamp = a.text("stamp");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  const std::uint64_t generation = state.current_generation();
  return guarded_work([&] {
    auto guard = state.begin_operation();
    if (!guard.ok()) return error_reply(guard.error());
    if (state.current_generation() != generation) return error_reply(ErrorKind::Locked);
    auto name = backup::perform_backup(app, *stamp);
    if (!name.ok()) return error_reply(name.error());
    if (state.current_generation() != generation) return error_reply(ErrorKind::Locked);
    return Reply::success(ojson(*name));
  });
}

Reply backup_latest_successful(const App& app, Call&) {
  return gated(app, [&]() -> Reply {
    auto key = app.state->require_unlocked();
    if (!key.ok()) return error_reply(key.error());
    auto paths = resolve_vault_paths(app);
    if (!paths.ok()) return error_reply(paths.error());
    auto connection = db::open_vault_database(paths->database, *key);
    if (!connection.ok()) return error_reply(connection.error());
    auto summary = latest_successful_backup(*connection);
    if (!summary.ok()) return error_reply(summary.error());
    if (!summary->has_value()) return Reply::success(nullptr);
    ojson o = ojson::object();
    o["completedAt"] = (*summary)->completed_at;
    o["archiveSizeBytes"] = (*summary)->archive_size_bytes ? ojson(*(*summary)->archive_size_bytes) : ojson(nullptr);
    return Reply::success(std::move(o));
  });
}

Reply backup_reveal(const App& app, Call&) {
  return gated(app, [&]() -> Reply {
    if (auto key = app.state->require_unlocked(); !key.ok()) return error_reply(key.error());
    auto newest = backup::newest_backup_file(app);
    if (!newest.ok()) return error_reply(newest.error());
    if (Status s = app.shell->reveal_path(*newest); !s.ok()) return error_reply(ErrorKind::Operation);
    return Reply::success();
  });
}

// Asynchronous: the newest file is fixed under the gate, the save dialog runs
// with the gate free, and the copy takes the gate again, refused when the
// session changed while the dialog was open.
Reply backup_save_copy(const App& app, Call&) {
  AppState& state = *app.state;
  return guarded_work([&]() -> Reply {
    std::uint64_t generation = 0;
    std::filesystem::path source;
    std::string default_name;
    {
      auto guard = state.begin_operation();
      if (!guard.ok()) return error_reply(guard.error());
      if (auto key = state.require_unlocked(); !key.ok()) return error_reply(key.error());
      generation = state.current_generation();
      auto newest = backup::newest_backup_file(app);
      if (!newest.ok()) return error_reply(newest.error());
      source = *newest;
      default_name = backup::file_name_text(source);
      if (default_name.empty()) return error_reply(ErrorKind::Operation);
    }
    auto picked = backup::pick_backup_destination(app, default_name);
    if (!picked.ok()) return error_reply(picked.error());
    auto guard = resume_async(state, AsyncStart{generation});
    if (!guard.ok()) return error_reply(guard.error());
    if (auto key = state.require_unlocked(); !key.ok()) return error_reply(key.error());
    auto copied = backup::copy_backup_to(source, *picked);
    if (!copied.ok()) return error_reply(copied.error());
    return Reply::success(ojson(*copied));
  });
}

}  // namespace tavrilo::commands
