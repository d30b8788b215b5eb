// Handlers of the vault commands: status, set-up, unlock, recovery, password
// change, recovery-key replacement and saving.
#pragma once

#include "dispatch/call.h"

namespace tavrilo::commands {

CommandHandler app_get_status, app_initialize, app_unlock, app_recover_access, app_change_password,
    app_replace_recovery_key, app_save_recovery_key;

}  // namespace tavrilo::commands
