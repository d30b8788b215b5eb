// The vault commands: status, set-up, unlock, recovery, password change,
// recovery-key replacement and saving. Their frames are their table rows.
#pragma once

#include "base/result.h"
#include "base/secret.h"
#include "commands/args.h"
#include "commands/frame.h"
#include "db/record_fields.h"
#include "services/vault/vault_service.h"

namespace tavrilo::commands {

extern const RecordLayout<InitializeInput> kInitializeInputLayout;

// A recovery and a password change: the secrets they are given, each under its own key.
struct RecoverAccessArgs {
  SecretString recovery_key;
  SecretString new_password;
};
extern const RecordLayout<RecoverAccessArgs> kRecoverAccessArgsLayout;
struct ChangePasswordArgs {
  SecretString current;
  SecretString next;
};
extern const RecordLayout<ChangePasswordArgs> kChangePasswordArgsLayout;

// The answer of the set-up and of a key replacement: the new recovery key. It
// is described for the page only; its reply is made and wiped on its own path.
struct RecoveryKeyAnswer {
  std::string recovery_key;
};
RecordFields<RecoveryKeyAnswer> recovery_key_answer_fields();

// The vault's status as the page receives it: its state under the page's name for it.
struct VaultStatusAnswer {
  bool initialized = false;
  bool unlocked = false;
  std::string vault_state;
};
RecordFields<VaultStatusAnswer> vault_status_fields();

Reply app_get_status(Context& ctx);
Reply app_initialize(Context& ctx, const InitializeInput& input);
Reply app_unlock(Context& ctx, const SecretString& password);
Reply app_recover_access(Context& ctx, const RecoverAccessArgs& args);
Reply app_change_password(Context& ctx, const ChangePasswordArgs& args);
Reply app_replace_recovery_key(Context& ctx, const SecretString& current_password);
// Asynchronous: the save dialog runs while the gate is free, so other commands
// go on while the user chooses a place; the write then takes the gate and is
// dropped if the session changed meanwhile.
Status app_save_recovery_key(Context& ctx, const SecretString& typed);

}  // namespace tavrilo::commands
