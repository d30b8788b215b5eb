#include "services/session_database.h"

#include "services/vault/vault_service.h"
#include "db/database.h"
#include "state/app_state.h"

namespace tavrilo {

Result<db::Connection> open_session_database(const App& app) {
  QX_ASSIGN(DataKey key, app.state->require_unlocked());
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  return db::open_vault_database(paths.database, key);
}

}  // namespace tavrilo
