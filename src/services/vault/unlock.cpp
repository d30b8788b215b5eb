#include "db/database.h"
#include "repositories/settings_repository.h"
#include "services/attachment_store.h"
#include "services/export_service.h"
#include "services/search_service.h"
#include "services/session_database.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"
#include "state/session.h"

namespace tavrilo {

Status unlock_vault(const App& app, std::string_view password,
                    const std::function<void(const AppSettings&)>& settings_read) {
  AppState& state = *app.state;
  QX_ASSIGN(auto files_guard, state.lock_files());  // for the store's sweep, before the vault's files
  QX_ASSIGN(VaultFiles vault, open_vault_files(app));
  QX_ASSIGN(DataKey data_key, unlock_with_password(vault.header, password));
  QX_ASSIGN(db::Connection conn, db::open_vault_database(vault.database, data_key));
  // An older vault is brought up to date by the unlock that opens it.
  QX_TRY(db::prepare_for_session(conn));
  QX_ASSIGN(AppSettings settings, read_app_settings(conn));
  if (settings_read) settings_read(settings);
  (void)rebuild_search_index_in_transaction(conn);
  sweep_attachment_store_at_unlock(app, conn);
  exports::remove_interrupted_exports(vault.data_dir);
  state.advance_generation();
  QX_TRY(state.clear_restore());
  const std::uint64_t generation = state.current_generation();
  QX_TRY(start_session(state, data_key));
  // The session goes on with the connection the unlock opened and read
  // through, rather than closing it and opening another for the next command.
  keep_unlock_connection(app, std::move(conn), generation);
  return {};
}

}  // namespace tavrilo
