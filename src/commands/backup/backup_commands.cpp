#include "commands/backup/backup_commands.h"

#include <algorithm>
#include <array>
#include <new>

#include "config/data_dir.h"
#include "backup/copy.h"
#include "backup/restore.h"
#include "backup/runs.h"
#include "backup/writer.h"
#include "commands/guarded_work.h"
#include "commands/support.h"
#include "db/database.h"
#include "repositories/backup_repository.h"
#include "shell/shell.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "state/session.h"

namespace tavrilo::commands {

// Asynchronous: the whole run happens on the pool, under the gate; a session
// that ended or changed meanwhile turns the answer into "APP_LOCKED" although
// the file and its SUCCEEDED row stay.
Reply backup_create(const App& app, Call& call) {
  Args a(call);
  auto stamp = a.text("stamp");
  QX_ARGS_OK(a);
  // The stamp names the file: a malformed one is refused before any work, so
  // no archive is built for nothing and no failed run is recorded.
  if (!backup::is_valid_stamp(*stamp)) return error_reply(ErrorKind::Validation);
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
    auto data_dir = ensure_data_dir(app);
    if (!data_dir.ok()) return error_reply(data_dir.error());
    auto copied = backup::copy_backup_to(*data_dir, source, *picked);
    if (!copied.ok()) return error_reply(copied.error());
    return Reply::success(ojson(*copied));
  });
}

}  // namespace tavrilo::commands

// ---- restore

namespace tavrilo::commands {

namespace {

struct CredentialInput {
  backup::BackupCredential::Kind kind = backup::BackupCredential::Kind::Password;
  SecretString secret;
  std::optional<SecretString> new_password;
  std::optional<SecretString> confirm_password;
};

constexpr const char* kCredentialName = "struct RestoreCredentialInput";

Decoded<backup::BackupCredential::Kind> decode_kind(const ajson& v) {
  using Kind = backup::BackupCredential::Kind;
  std::string name;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    name = v.begin().key();
  } else {
    return decode::invalid_type(v, "enum RestoreCredentialKind");
  }
  if (name == "password") return Kind::Password;
  if (name == "recoveryKey") return Kind::RecoveryKey;
  return DecodeFailure{"unknown variant `" + name + "`, expected `password` or `recoveryKey`"};
}

std::optional<DecodeFailure> read_credential_field(std::size_t index, const ajson& v, CredentialInput& c) {
  if (index == 0) {
    auto d = decode_kind(v);
    if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
    c.kind = std::get<0>(d);
    return std::nullopt;
  }
  if (index == 1) return decode::secret(v, c.secret);
  auto& slot = index == 2 ? c.new_password : c.confirm_password;
  if (v.is_null()) {
    slot.reset();
    return std::nullopt;
  }
  return decode::secret(v, slot.emplace());
}

// The credential of a prepare: null (the session's key), or an object of at most
// the four known keys, or an array of exactly four. Unknown keys are refused.
Decoded<std::optional<CredentialInput>> decode_credential(const ajson& v) {
  static constexpr std::array<std::string_view, 4> kKeys = {"kind", "secret", "newPassword", "confirmPassword"};
  if (v.is_null()) return std::optional<CredentialInput>{};
  CredentialInput c;
  if (v.is_object()) {
    std::array<bool, 4> seen{};
    for (auto it = v.begin(); it != v.end(); ++it) {
      auto at = std::find(kKeys.begin(), kKeys.end(), it.key());
      if (at == kKeys.end())
        return DecodeFailure{"unknown field `" + it.key() +
                             "`, expected one of `kind`, `secret`, `newPassword`, `confirmPassword`"};
      const auto index = static_cast<std::size_t>(at - kKeys.begin());
      if (auto f = read_credential_field(index, it.value(), c)) return *f;
      seen[index] = true;
    }
    if (!seen[0]) return decode::missing_field("kind");
    if (!seen[1]) return decode::missing_field("secret");
    return std::optional<CredentialInput>(std::move(c));
  }
  if (v.is_array()) {
    if (v.size() != kKeys.size())
      return decode::invalid_length(v.size(), std::string(kCredentialName) + " with 4 elements");
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      if (auto f = read_credential_field(i, v[i], c)) return *f;
    return std::optional<CredentialInput>(std::move(c));
  }
  return decode::invalid_type(v, kCredentialName);
}

// The work task of the three restore steps: the gate, and the session counter
// captured when the command started (or before its dialog).
template <class F>
Reply restore_step(AppState& state, std::uint64_t generation, F&& body) {
  return guarded_work([&]() -> Reply {
    auto guard = resume_async(state, AsyncStart{generation});
    if (!guard.ok()) return error_reply(guard.error());
    return std::forward<F>(body)();
  });
}

}  // namespace

// Asynchronous: the precondition and a new selection under the gate, the open
// dialog with the gate free, then the picked file checked and remembered.
Reply backup_select_for_restore(const App& app, Call&) {
  AppState& state = *app.state;
  std::uint64_t generation = 0;
  std::uint64_t epoch = 0;
  {
    auto guard = state.begin_operation();
    if (!guard.ok()) return error_reply(guard.error());
    if (Status allowed = backup::check_restore_allowed(app); !allowed.ok()) return error_reply(allowed.error());
    generation = state.current_generation();
    auto begun = state.begin_restore_selection();
    if (!begun.ok()) return error_reply(begun.error());
    epoch = *begun;
  }
  auto picked = backup::pick_backup_source(app);
  if (!picked.ok()) return error_reply(picked.error());
  return restore_step(state, generation, [&]() -> Reply {
    if (Status allowed = backup::check_restore_allowed(app); !allowed.ok()) return error_reply(allowed.error());
    if (auto envelope = backup::parse_backup_envelope(*picked); !envelope.ok()) return error_reply(envelope.error());
    const std::string name = backup::file_name_text(*picked);
    auto token = state.remember_selected_backup(epoch, *picked);
    if (!token.ok()) return error_reply(token.error());
    ojson o = ojson::object();
    o["token"] = *token;
    o["fileName"] = name;
    return Reply::success(std::move(o));
  });
}

Reply backup_prepare_restore(const App& app, Call& call) {
  Args a(call);
  auto token = a.text("token");
  auto credential = a.custom("credential", decode_credential, true);
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  const std::uint64_t generation = state.current_generation();
  return restore_step(state, generation, [&]() -> Reply {
    if (Status allowed = backup::check_restore_allowed(app); !allowed.ok()) return error_reply(allowed.error());
    auto selected = state.lookup_selected_backup(*token);
    if (!selected.ok()) return error_reply(selected.error());
    auto session_key = state.require_unlocked();
    const DataKey* current_key = session_key.ok() ? &session_key.value() : nullptr;

    backup::BackupCredential opening;
    const SecretString* new_password = nullptr;
    if (credential->has_value()) {
      CredentialInput& c = **credential;
      opening.kind = c.kind;
      opening.secret = std::move(c.secret);
      if (c.kind == backup::BackupCredential::Kind::RecoveryKey) {
        if (!c.new_password || !c.confirm_password || c.new_password->str() != c.confirm_password->str() ||
            backup::is_password_too_short(c.new_password->str()))
          return error_reply(ErrorKind::Validation);
        new_password = &*c.new_password;
      }
    }
    auto data_dir = ensure_data_dir(app);
    if (!data_dir.ok()) return error_reply(data_dir.error());
    auto staged = backup::prepare_restore(*data_dir, *selected, current_key, opening, new_password);
    if (!staged.ok()) return error_reply(staged.error());
    const std::string new_token = new_uuid_v4();
    ojson o = ojson::object();
    o["token"] = new_token;
    o["createdAt"] = (*staged)->created_at;
    o["documentCount"] = (*staged)->document_count;
    o["passwordSource"] = std::string(backup::password_source_text((*staged)->password_source));
    if (Status kept = state.remember_prepared_restore(*token, generation, new_token, std::move(staged).value());
        !kept.ok())
      return error_reply(kept.error());
    return Reply::success(std::move(o));
  });
}

// Asynchronous: the commit swaps the staged vault in through the journal and
// ends the session; a failure once the journal exists locks the vault too, and
// the next vault command finishes the restore.
Reply backup_commit_restore(const App& app, Call& call) {
  Args a(call);
  auto token = a.text("token");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  const std::uint64_t generation = state.current_generation();
  return restore_step(state, generation, [&]() -> Reply {
    if (Status allowed = backup::check_restore_allowed(app); !allowed.ok()) return error_reply(allowed.error());
    auto prepared = state.take_prepared_restore(*token);
    if (!prepared.ok()) return error_reply(prepared.error());
    std::unique_ptr<backup::StagedRestore> staged(dynamic_cast<backup::StagedRestore*>(prepared->data.get()));
    if (staged == nullptr) return error_reply(ErrorKind::Operation);
    (void)prepared->data.release();
    auto paths = resolve_vault_paths(app);
    if (!paths.ok()) return error_reply(paths.error());
    auto data_dir = ensure_data_dir(app);
    if (!data_dir.ok()) return error_reply(data_dir.error());
    auto session_key = state.require_unlocked();
    const DataKey* live_key = session_key.ok() ? &session_key.value() : nullptr;
    // The file is swapped away: no connection of this session may stay on it.
    close_kept_database(app);
    Status committed = backup::commit_restore(paths->database, *data_dir / backup::kAttachmentsFolderName,
                                              std::move(staged), live_key);
    if (!state.clear_restore().ok()) return error_reply(ErrorKind::Operation);
    if (committed.ok()) return to_reply(lock_vault(state));
    auto again = ensure_data_dir(app);
    if (!again.ok()) return error_reply(again.error());
    if (is_vault_operation_pending(*again)) {
      if (Status locked = lock_vault(state); !locked.ok()) return error_reply(locked.error());
      return error_reply(ErrorKind::VaultInterrupted);
    }
    return error_reply(committed.error());
  });
}

// Takes neither the gate nor the session: it may run while a step is busy, while
// locked and before any vault exists.
Reply backup_cancel_restore(const App& app, Call&) { return to_reply(app.state->clear_restore()); }

}  // namespace tavrilo::commands
