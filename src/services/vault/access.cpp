// Recovery with the recovery key, password change and recovery-key replacement.
// Each re-seals the same data key in a new envelope and rewrites the whole
// security file with the crash-safe writer; the database is never re-encrypted.
#include "db/database.h"
#include "services/attachment_store.h"
#include "services/export_service.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"
#include "state/session.h"

namespace tavrilo {

namespace {

// A new salt and a new password envelope; the three costs are kept, unless the
// file's are beyond what a password may be derived with (a damaged header): then
// the new envelope takes the costs of a new file, so the recovery key always gets
// the lawyer back in.
Status reseal_password(SecurityFile& header, std::string_view new_password, const DataKey& data_key) {
  if (!costs_within_file_bounds(header.memory_kib, header.iterations, header.parallelism)) {
    header.memory_kib = kNewFileCosts.memory_kib;
    header.iterations = kNewFileCosts.iterations;
    header.parallelism = kNewFileCosts.parallelism;
  }
  std::vector<std::uint8_t> salt = random_bytes(kSaltSize);
  QX_ASSIGN(WrappingKey password_key,
            derive_key(new_password, salt, header.memory_kib, header.iterations, header.parallelism));
  QX_ASSIGN(Envelope sealed, seal_envelope(password_key, data_key));
  header.salt = base64_encode(salt);
  header.password_envelope = std::move(sealed);
  return {};
}

// Ends a command that re-opens the session: moves the generation, drops any
// restore, and fills the session unless a lock came in while the command ran
// (`started` is the generation seen at its beginning). The header written
// before stays valid either way: it seals the same data key.
Status reopen_session(AppState& state, const DataKey& data_key, std::uint64_t started) {
  state.advance_generation();
  QX_TRY(state.clear_restore());
  QX_TRY(start_session_if_generation(state, data_key, started + 1));
  return {};
}

}  // namespace

Status recover_access(const App& app, std::string_view recovery_key, std::string_view new_password) {
  AppState& state = *app.state;
  const std::uint64_t started = state.current_generation();
  if (!password_long_enough(new_password)) return ErrorKind::Validation;
  QX_ASSIGN(auto files_guard, state.lock_files());  // for the store's sweep, before the vault's files
  QX_ASSIGN(VaultFiles vault, open_vault_files(app));
  auto opened = open_envelope(derive_recovery_kek(recovery_key), vault.header.recovery_envelope);
  if (!opened.ok()) return ErrorKind::InvalidRecovery;
  const DataKey data_key = std::move(opened).value();
  {
    QX_ASSIGN(db::Connection conn, db::open_vault_database(vault.database, data_key));
    QX_TRY(db::prepare_for_session(conn));
    sweep_attachment_store_at_unlock(app, conn);
    exports::remove_interrupted_exports(vault.data_dir);
  }
  SecurityFile header = vault.header;
  QX_TRY(reseal_password(header, new_password, data_key));
  QX_TRY(write_security_file(vault.security, header));
  return reopen_session(state, data_key, started);
}

Status change_password(const App& app, std::string_view current_password, std::string_view new_password) {
  AppState& state = *app.state;
  const std::uint64_t started = state.current_generation();
  QX_TRY(state.require_unlocked());  // only proves a session exists; the copy is wiped at once
  if (current_password.empty() || new_password == current_password || !password_long_enough(new_password))
    return ErrorKind::Validation;
  QX_ASSIGN(VaultFiles vault, open_vault_files(app));
  QX_ASSIGN(DataKey data_key, unlock_with_password(vault.header, current_password));
  SecurityFile header = vault.header;
  QX_TRY(reseal_password(header, new_password, data_key));
  QX_TRY(write_security_file(vault.security, header));
  return reopen_session(state, data_key, started);
}

Result<std::string> replace_recovery_key(const App& app, std::string_view current_password) {
  AppState& state = *app.state;
  QX_TRY(state.require_unlocked());
  if (current_password.empty()) return ErrorKind::Validation;
  QX_ASSIGN(VaultFiles vault, open_vault_files(app));
  QX_ASSIGN(DataKey data_key, unlock_with_password(vault.header, current_password));
  SecurityFile header = vault.header;
  SecretString recovery_key(generate_recovery_key());
  QX_ASSIGN(header.recovery_envelope, seal_envelope(derive_recovery_kek(recovery_key.str()), data_key));
  QX_TRY(write_security_file(vault.security, header));
  state.advance_generation();
  QX_TRY(state.clear_restore());
  return std::string(recovery_key.str());
}

}  // namespace tavrilo
