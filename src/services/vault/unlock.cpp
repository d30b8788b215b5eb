#include "db/database.h"
#include "repositories/settings_repository.h"
#include "services/search_index_rebuild.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"
#include "state/session.h"

namespace tavrilo {

Status unlock_vault(const App& app, std::string_view password,
                    const std::function<void(const AppSettings&)>& settings_read) {
  AppState& state = *app.state;
  QX_ASSIGN(VaultFiles vault, open_vault_files(app));
  auto salt = base64_decode(vault.header.salt);
  if (!salt) return ErrorKind::InvalidPassword;
  DataKey data_key;
  {
    QX_ASSIGN(WrappingKey password_key, derive_key(password, *salt, vault.header.memory_kib,
                                                   vault.header.iterations, vault.header.parallelism));
    QX_ASSIGN(data_key, open_envelope(password_key, vault.header.password_envelope));
  }
  QX_ASSIGN(db::Connection conn, db::open_vault_database(vault.database, data_key));
  // An older vault is brought up to date by the unlock that opens it.
  QX_TRY(db::run_migrations(conn));
  QX_ASSIGN(AppSettings settings, read_app_settings(conn));
  if (settings_read) settings_read(settings);
  (void)rebuild_search_index_in_transaction(conn);
  conn.close();
  state.advance_generation();
  QX_TRY(state.clear_restore());
  return start_session(state, data_key);
}

}  // namespace tavrilo
