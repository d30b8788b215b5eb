// The opening every record command's body starts with: the key of the open
// session ("APP_LOCKED" otherwise), the vault's database opened and checked with
// it for this command only. The connection is dropped and the copy of the key
// wiped when the work ends, whatever its outcome.
#pragma once

#include <utility>

#include "base/app.h"
#include "config/data_dir.h"
#include "base/result.h"
#include "db/database.h"
#include "state/app_state.h"

namespace tavrilo::commands {

template <class F>
auto on_vault_connection(const App& app, F&& work) -> decltype(work(std::declval<db::Connection&>())) {
  QX_ASSIGN(DataKey key, app.state->require_unlocked());
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(db::Connection conn, db::open_vault_database(paths.database, key));
  return std::forward<F>(work)(conn);
}

}  // namespace tavrilo::commands
