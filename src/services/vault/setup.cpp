// First-run set-up: a new data key, database, profile and settings, and the
// security file, written under temporary names and moved into place through a
// set-up journal.
#include "base/file_system.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "repositories/settings_repository.h"
#include "services/vault/delete_all.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"
#include "state/session.h"

namespace tavrilo {

namespace {

constexpr const char* kSetupLeftovers[] = {kSetupDatabaseTemporary, "tavrilo.tmp-journal", "tavrilo.tmp-wal",
                                           "tavrilo.tmp-shm", kSetupSecurityTemporary};

// Removes what this set-up made itself. Called only while no journal refers to
// the temporaries, so nothing of a vault is lost.
void remove_setup_temporaries(const fs::path& data_dir) {
  for (const char* name : kSetupLeftovers) {
    if (files::exists(data_dir / name)) (void)files::remove_file(data_dir / name);
  }
  (void)files::sync_dir(data_dir);
}

Status create_database(const fs::path& path, const DataKey& key, const InitializeInput& input) {
  QX_ASSIGN(db::Connection conn, db::create_vault_database(path, key));
  QX_TRY(db::prepare_for_session(conn));
  QX_TRY(insert_initial_profile_and_settings(conn, input.full_name, input.language, input.lock_timeout_minutes));
  conn.close();
  return {};
}

}  // namespace

// What a delete-all removes, and its own journal, which goes last.
bool is_vault_entry_name(std::string_view name) { return is_vault_artifact(name) || name == kDeleteJournalName; }

Result<bool> data_dir_has_vault_files(const fs::path& data_dir) {
  QX_ASSIGN(std::vector<std::string> names, files::list_dir(data_dir));
  for (const std::string& name : names)
    if (is_vault_entry_name(name)) return true;
  return false;
}

Result<bool> holds_only_setup_leftovers(const fs::path& data_dir) {
  bool any = false;
  QX_ASSIGN(std::vector<std::string> names, files::list_dir(data_dir));
  for (const std::string& name : names) {
    if (!is_vault_entry_name(name)) continue;
    bool leftover = false;
    for (const char* l : kSetupLeftovers) leftover = leftover || name == l;
    if (!leftover || !files::is_regular_file(data_dir / name)) return false;
    any = true;
  }
  return any;
}

Result<std::string> initialize_vault(const App& app, const InitializeInput& input) {
  AppState& state = *app.state;
  QX_ASSIGN(auto lock, state.lock_vault_files());
  if (!password_long_enough(input.password.str()) || db::is_blank_text(input.full_name) ||
      !is_one_of(kLanguageList, input.language) || input.lock_timeout_minutes < 1 ||
      input.lock_timeout_minutes > 1440) {
    return ErrorKind::Validation;
  }
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  QX_ASSIGN(auto data_dir, ensure_data_dir(app));
  QX_TRY(apply_pending_operation(data_dir));
  QX_TRY(repair_security_file(paths.security));
  QX_ASSIGN(auto data_dir_again, ensure_data_dir(app));
  // A set-up that died (power cut, killed process) before its journal existed
  // left only its own temporaries: clear them and start afresh rather than leave
  // a first-run user with a vault nobody can open or set up.
  QX_ASSIGN(bool leftovers, holds_only_setup_leftovers(data_dir_again));
  if (leftovers) {
    remove_setup_temporaries(data_dir_again);
    QX_ASSIGN(bool still, holds_only_setup_leftovers(data_dir_again));
    if (still) return AppError::io("set-up temporaries could not be removed");
  }
  QX_ASSIGN(bool has_vault, data_dir_has_vault_files(data_dir_again));
  if (has_vault) return ErrorKind::Initialized;

  // Key material, in the order that keeps each secret alive for the shortest time.
  DataKey data_key = DataKey::random();
  std::vector<std::uint8_t> salt = random_bytes(kSaltSize);
  SecurityFile header;
  header.version = 1;
  header.memory_kib = kNewFileCosts.memory_kib;
  header.iterations = kNewFileCosts.iterations;
  header.parallelism = kNewFileCosts.parallelism;
  std::string recovery_key;
  {
    QX_ASSIGN(WrappingKey password_key, derive_key(input.password.str(), salt, header.memory_kib, header.iterations,
                                                   header.parallelism));
    recovery_key = generate_recovery_key();
    header.salt = base64_encode(salt);
    QX_ASSIGN(header.password_envelope, seal_envelope(password_key, data_key));
  }
  {
    WrappingKey recovery_kek = derive_recovery_kek(recovery_key);
    auto sealed = seal_envelope(recovery_kek, data_key);
    if (!sealed.ok()) {
      wipe(recovery_key);
      return std::move(sealed).error();
    }
    header.recovery_envelope = std::move(sealed).value();
  }
  auto fail = [&](AppError e) -> Result<std::string> {
    wipe(recovery_key);
    return e;
  };

  const fs::path db_temporary = data_dir / kSetupDatabaseTemporary;
  if (Status s = create_database(db_temporary, data_key, input); !s.ok()) {
    remove_setup_temporaries(data_dir);
    return fail(s.error());
  }
  if (Status s = write_security_file(data_dir / kSetupSecurityTemporary, header); !s.ok()) {
    remove_setup_temporaries(data_dir);
    return fail(s.error());
  }
  bool journal_placed = false;
  if (Status s = commit_setup(data_dir, &journal_placed); !s.ok()) {
    // Before the journal exists the temporaries are ours alone: leaving them
    // would read as an incomplete vault that no new set-up may replace. After,
    // they belong to the journal, and the next replay finishes the set-up.
    if (!journal_placed) remove_setup_temporaries(data_dir);
    return fail(s.error());
  }
  state.advance_generation();
  if (Status s = state.clear_restore(); !s.ok()) return fail(s.error());
  if (Status s = start_session(state, data_key); !s.ok()) return fail(s.error());
  return recovery_key;
}

}  // namespace tavrilo
