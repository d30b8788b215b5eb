/*
 * Works out the vault's state from its files and the open session, and opens those files for the
 * commands that work on them. Both ways in take the vault-files lock first, then finish a pending
 * journal operation and repair the security file, so what they read afterwards is settled. Opening
 * fails when the journal cannot be replayed; the status call reports that as a state instead. The
 * status call can also end a session, when the files behind it are gone or empty.
 */
#include "base/file_system.h"
#include "base/secret.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"
#include "state/session.h"

namespace tavrilo {

std::string_view vault_state_text(VaultState state) {
  const auto at = static_cast<std::size_t>(state);
  static_assert(std::size(kVaultStates) == static_cast<std::size_t>(VaultState::Interrupted) + 1);
  return at < std::size(kVaultStates) ? kVaultStates[at] : kVaultStates[0];
}

std::size_t count_characters(std::string_view text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
  // once, at its lead byte. "é" is C3 A9: C3 masks to C0 and counts, A9 masks to 80 and does not.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

bool password_long_enough(std::string_view password) { return count_characters(password) >= kMinPasswordCharacters; }

Result<VaultPaths> resolve_vault_paths(const App& app) {
  QX_ASSIGN(std::filesystem::path data, ensure_data_dir(app));
  return VaultPaths{data / kSecurityFileName, data / kDatabaseFileName};
}

Result<VaultFiles> open_vault_files(const App& app) {
  VaultFiles v;
  // The lock moves into the result, so the caller holds it for as long as it keeps the VaultFiles.
  // An early return below destroys `v` and releases it.
  QX_ASSIGN(v.lock, app.state->lock_vault_files());
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(v.data_dir, ensure_data_dir(app));
  v.security = paths.security;
  v.database = paths.database;
  QX_TRY(apply_pending_operation(v.data_dir));
  QX_TRY(repair_security_file(v.security));
  QX_ASSIGN(v.header, read_security_file(v.security));
  return v;
}

Result<VaultStatus> get_vault_status(const App& app) {
  AppState& state = *app.state;
  QX_ASSIGN(auto lock, state.lock_vault_files());
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(auto data_dir, ensure_data_dir(app));
  if (!apply_pending_operation(data_dir).ok()) {
    QX_TRY(lock_vault(state));
    return VaultStatus{true, false, VaultState::Interrupted};
  }
  QX_TRY(repair_security_file(paths.security));
  bool session_open = false;
  {
    // The guard lives only in this block: the session is no longer held when lock_vault runs
    // below.
    auto s = state.session.lock();
    if (!s) return ErrorKind::Locked;
    session_open = (*s)->has_value();
  }
  bool complete = false;
  if (files::is_regular_file(paths.security) && files::is_regular_file(paths.database)) {
    QX_ASSIGN(auto info, files::status(paths.database));
    if (!info) return AppError::io(paths.database.string() + ": vanished");
    // A database of zero bytes counts as missing.
    complete = info->size > 0;
  }
  if (session_open && !complete) QX_TRY(lock_vault(state));
  QX_ASSIGN(auto data_dir_again, ensure_data_dir(app));
  QX_ASSIGN(bool initialized, data_dir_has_vault_files(data_dir_again));
  // The order of these tests matters: set-up leftovers alone are not complete either, and would be
  // reported as Incomplete if that test came first.
  if (!initialized) return VaultStatus{false, complete && session_open, VaultState::Empty};
  QX_ASSIGN(bool only_leftovers, holds_only_setup_leftovers(data_dir_again));
  if (only_leftovers) return VaultStatus{false, false, VaultState::Empty};  // set-up clears them
  if (!complete) return VaultStatus{true, false, VaultState::Incomplete};
  if (!session_open) return VaultStatus{true, false, VaultState::Locked};
  return VaultStatus{true, true, VaultState::Unlocked};
}

}  // namespace tavrilo
