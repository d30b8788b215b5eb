// The session's step of every command that reads or writes records: the key of
// the open session ("APP_LOCKED" otherwise), the vault's database opened and
// checked with it for `work(conn)` alone. The connection is dropped and the
// copy of the key wiped when the work ends, whatever its outcome.
#pragma once

#include <utility>

#include "base/app.h"
#include "base/result.h"
#include "db/database.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"

namespace tavrilo {

// The vault's database opened with the open session's key, for `work(conn)` alone.
template <class F>
auto with_vault_database(const App& app, F&& work) -> decltype(work(std::declval<db::Connection&>())) {
  QX_ASSIGN(DataKey key, app.state->require_unlocked());
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  return db::with_vault_database(paths.database, key, std::forward<F>(work));
}

}  // namespace tavrilo
