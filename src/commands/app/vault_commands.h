// Handlers of the vault commands: status, set-up, unlock, recovery, password
// change, recovery-key replacement and saving.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply app_get_status(const App& app, Call& call);
Reply app_initialize(const App& app, Call& call);
Reply app_unlock(const App& app, Call& call);
Reply app_recover_access(const App& app, Call& call);
Reply app_change_password(const App& app, Call& call);
Reply app_replace_recovery_key(const App& app, Call& call);
Reply app_save_recovery_key(const App& app, Call& call);

}  // namespace tavrilo::commands
