// Handlers of the vault-and-access commands that belong to the core runtime.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply app_lock(const App& app, Call& call);
Reply settings_tray_available(const App& app, Call& call);
Reply app_print(const App& app, Call& call);

}  // namespace tavrilo::commands
