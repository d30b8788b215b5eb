#include "commands/app/vault_commands.h"

#include "base/file_system.h"
#include "base/secret.h"
#include "config/data_dir.h"
#include "commands/support.h"
#include "services/vault/recovery_key_file.h"
#include "services/vault/vault_service.h"
#include "shell/shell.h"
#include "tray/tray_settings.h"

namespace tavrilo::commands {

namespace {

const RecordLayout<InitializeInput> kInitializeInputLayout{
    "InitializeInput",
    {
        field::secret("password", &InitializeInput::password),
        field::text("fullName", &InitializeInput::full_name),
        field::text("language", &InitializeInput::language),
        field::with_default(field::u32("lockTimeoutMinutes", &InitializeInput::lock_timeout_minutes),
                            &InitializeInput::lock_timeout_minutes, 15u),
    }};

// The answer of the two commands that make a recovery key: {"recoveryKey": ...}.
// The key's own copy is wiped once the answer holds it.
Reply recovery_key_reply(Result<std::string> made) {
  if (!made.ok()) return error_reply(made.error());
  SecretString recovery(std::move(made).value());
  ojson o = ojson::object();
  o["recoveryKey"] = recovery.str();
  return Reply::secret_success(std::move(o));
}

}  // namespace

Reply app_get_status(const App& app, Call&) {
  return gated(app, [&] {
    auto status = get_vault_status(app);
    if (!status.ok()) return error_reply(status.error());
    ojson o = ojson::object();
    o["initialized"] = status->initialized;
    o["unlocked"] = status->unlocked;
    o["vaultState"] = vault_state_text(status->state);
    return Reply::success(o);
  });
}

Reply app_initialize(const App& app, Call& call) {
  return gated_with_input(app, call, kInitializeInputLayout, [&](const InitializeInput& input) {
    return recovery_key_reply(initialize_vault(app, input));
  });
}

Reply app_unlock(const App& app, Call& call) {
  Args a(call);
  SecretString password = a.secret("password");
  QX_ARGS_OK(a);
  return gated(app, [&] {
    return unlock_vault(app, password.str(),
                        [&app](const AppSettings& settings) { apply_tray_settings(app, settings); });
  });
}

Reply app_recover_access(const App& app, Call& call) {
  Args a(call);
  SecretString recovery_key = a.secret("recoveryKey");
  SecretString new_password = a.secret("newPassword");
  QX_ARGS_OK(a);
  return gated(app, [&] { return recover_access(app, recovery_key.str(), new_password.str()); });
}

Reply app_change_password(const App& app, Call& call) {
  Args a(call);
  SecretString current = a.secret("currentPassword");
  SecretString next = a.secret("newPassword");
  QX_ARGS_OK(a);
  return gated(app, [&] { return change_password(app, current.str(), next.str()); });
}

Reply app_replace_recovery_key(const App& app, Call& call) {
  Args a(call);
  SecretString current = a.secret("currentPassword");
  QX_ARGS_OK(a);
  return gated(app, [&] { return recovery_key_reply(replace_recovery_key(app, current.str())); });
}

// Asynchronous: the save dialog runs while the gate is free, so other commands go
// on while the user chooses a place; the write then takes the gate and is
// dropped if the session changed meanwhile.
Reply app_save_recovery_key(const App& app, Call& call) {
  Args a(call);
  SecretString typed = a.secret("recoveryKey");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  auto start = begin_async_in_session(state);
  if (!start.ok()) return error_reply(start.error());
  auto built = build_recovery_key_file(typed.str());
  if (!built.ok()) return error_reply(built.error());
  SecretString text(std::move(built).value());

  FileDialogOptions options;
  options.proposed_name = kRecoveryKeyFileName;
  options.filters.push_back({kRecoveryKeyFilterName, {"*.txt"}});
  const DialogAnswer answer = app.shell->save_file_dialog(options);
  if (answer.kind == DialogAnswer::Kind::Cancelled) return error_reply(ErrorKind::Cancelled);
  if (answer.kind != DialogAnswer::Kind::Chosen || answer.paths.size() != 1) return error_reply(ErrorKind::Operation);

  auto guard = resume_async(state, start.value());
  if (!guard.ok()) return error_reply(guard.error());
  if (auto key = state.require_unlocked(); !key.ok()) return error_reply(key.error());
  // Saved over "security.json" or the database, the key file would destroy both
  // envelopes: nothing is ever written into the data folder.
  if (is_inside_data_folder(app, answer.paths[0]))
    return error_reply(AppError(ErrorKind::Operation, "the recovery key is never saved inside the data folder"));
  // The file replaces a file of that name, never a FIFO, a socket or a device.
  if (Status kind = files::check_existing_kind(answer.paths[0], files::Kind::File); !kind.ok())
    return error_reply(kind.error());
  return to_reply(write_recovery_key_file(answer.paths[0], text.str()));
}

}  // namespace tavrilo::commands
