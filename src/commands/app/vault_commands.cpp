/*
 * Turns vault requests into calls on the vault service and the outcomes into replies. Initialising
 * the vault and replacing the recovery key both yield a new key, so both end in
 * recovery_key_reply(), which sends it as a secret reply. The status is first copied into a plain
 * record, then written from its field table. Passwords and recovery keys arrive in secret fields
 * or as SecretString and are handed to the service by str(). Tray updates and the file picker are
 * passed in as callbacks, so the service decides when they run.
 */
#include "commands/app/vault_commands.h"

#include <string_view>

#include "base/secret.h"
#include "commands/support.h"
#include "repositories/settings_repository.h"
#include "services/vault/recovery_key_file.h"
#include "services/vault/vault_service.h"
#include "tray/tray_settings.h"

namespace tavrilo::commands {

const RecordLayout<InitializeInput> kInitializeInputLayout{
    "InitializeInput",
    {
        field::secret("password", &InitializeInput::password),
        field::text("fullName", &InitializeInput::full_name),
        field::one_of(field::text("language", &InitializeInput::language), kLanguageList),
        field::with_default(field::u32("lockTimeoutMinutes", &InitializeInput::lock_timeout_minutes),
                            &InitializeInput::lock_timeout_minutes, 15u),
    }};

const RecordLayout<RecoverAccessArgs> kRecoverAccessArgsLayout{
    "RecoverAccessArgs",
    {
        field::secret("recoveryKey", &RecoverAccessArgs::recovery_key),
        field::secret("newPassword", &RecoverAccessArgs::new_password),
    }};

const RecordLayout<ChangePasswordArgs> kChangePasswordArgsLayout{
    "ChangePasswordArgs",
    {
        field::secret("currentPassword", &ChangePasswordArgs::current),
        field::secret("newPassword", &ChangePasswordArgs::next),
    }};

namespace {

constexpr RecordField<RecoveryKeyAnswer> kRecoveryKeyAnswerFields[] = {
    {"recoveryKey", -1, &RecoveryKeyAnswer::recovery_key},
};

// The answer of the two commands that make a recovery key: {"recoveryKey": ...},
// its key the description's, written as JSON text into a buffer of its final
// size (a key needs no escape), so no grown and given-up buffer is left holding
// part of it. The key's own copy is wiped once the text holds it, the text once
// it is sent.
Reply recovery_key_reply(Result<std::string> made) {
  // This check must precede value(), which throws std::bad_variant_access on a Result that holds
  // an error.
  if (!made.ok()) return error_reply(made.error());
  // The key is moved into an owner whose destructor wipes it, whichever of the two returns below
  // is taken.
  SecretString recovery(std::move(made).value());
  const std::string_view key = kRecoveryKeyAnswerFields[0].key;
  // The 7 is two braces, four quotes and a colon. With the 11 letters of recoveryKey, a
  // 40-character key would need 11 + 40 + 7 = 58 bytes.
  JsonText out(key.size() + recovery.str().size() + 7);  // {"recoveryKey":"..."}
  out.begin_object();
  out.key(key);
  out.string(recovery.str());
  out.end_object();
  // The writer fails if the key is not valid UTF-8; its text is then incomplete and must not be
  // sent, so the writer's error goes out instead.
  if (out.failed()) return Reply::reject_text(*out.error());
  return Reply::secret_success_text(out.take());
}

}  // namespace

RecordFields<RecoveryKeyAnswer> recovery_key_answer_fields() { return kRecoveryKeyAnswerFields; }

namespace {

constexpr RecordField<VaultStatusAnswer> kVaultStatusFields[] = {
    {"initialized", -1, &VaultStatusAnswer::initialized},
    {"unlocked", -1, &VaultStatusAnswer::unlocked},
    {"vaultState", -1, &VaultStatusAnswer::vault_state, &kVaultStateList},
};

}  // namespace

RecordFields<VaultStatusAnswer> vault_status_fields() { return kVaultStatusFields; }

Reply app_get_status(Context& ctx) {
  auto status = get_vault_status(ctx.app);
  if (!status.ok()) return error_reply(status.error());
  // The values are given by position, so their order must follow the members of VaultStatusAnswer.
  // The state is turned into its text here because the field table writes it as text from a list.
  const VaultStatusAnswer answer{status->initialized, status->unlocked, std::string(vault_state_text(status->state))};
  return to_reply(Result<JsonText>(record_text(kVaultStatusFields, answer)));
}

Reply app_initialize(Context& ctx, const InitializeInput& input) {
  return recovery_key_reply(initialize_vault(ctx.app, input));
}

Reply app_unlock(Context& ctx, const SecretString& password) {
  const App& app = ctx.app;
  // The tray is updated from the settings unlock_vault() passes to the callback, so this command
  // makes no settings read of its own. The lambda holds app by reference.
  return to_reply(unlock_vault(app, password.str(),
                               [&app](const AppSettings& settings) { apply_tray_settings(app, settings); }));
}

Reply app_recover_access(Context& ctx, const RecoverAccessArgs& args) {
  return to_reply(recover_access(ctx.app, args.recovery_key.str(), args.new_password.str()));
}

Reply app_change_password(Context& ctx, const ChangePasswordArgs& args) {
  return to_reply(change_password(ctx.app, args.current.str(), args.next.str()));
}

Reply app_replace_recovery_key(Context& ctx, const SecretString& current_password) {
  return recovery_key_reply(replace_recovery_key(ctx.app, current_password.str()));
}

Status app_save_recovery_key(Context& ctx, const SecretString& typed) {
  const App& app = ctx.app;
  // The destination is picked only when save_recovery_key() calls back, and the picker runs inside
  // with_gate_free(). Both lambdas capture by reference, so they must not be kept beyond this
  // call.
  return save_recovery_key(app, typed.str(),
                           [&] { return ctx.with_gate_free([&] { return pick_recovery_key_destination(app); }); });
}

}  // namespace tavrilo::commands
