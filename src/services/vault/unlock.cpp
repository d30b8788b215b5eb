#include "db/database.h"
#include "repositories/settings_repository.h"
#include "services/search_index_rebuild.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"
#include "state/session.h"
#include "tray/tray_settings.h"

namespace tavrilo {

Status unlock_vault(const App& app, std::string_view password) {
  AppState& state = *app.state;
  QX_ASSIGN(VaultFiles vault, open_vault_files(app));
  QX_ASSIGN(DataKey data_key, unlock_with_password(vault.header, password));
  QX_ASSIGN(db::Connection conn, db::open_vault_database(vault.database, data_key));
  // An older vault is brought up to date by the unlock that opens it.
  QX_TRY(db::run_migrations(conn));
  QX_ASSIGN(AppSettings settings, read_app_settings(conn));
  apply_tray_settings(app, settings);
  (void)rebuild_search_index_in_transaction(conn);
  conn.close();
  state.advance_generation();
  QX_TRY(state.clear_restore());
  return start_session(state, data_key);
}

}  // namespace tavrilo
