// Handlers of the vault-and-access commands that belong to the core runtime.
#pragma once

#include "dispatch/call.h"

namespace tavrilo::commands {

CommandHandler app_lock, settings_tray_available, app_print;

}  // namespace tavrilo::commands
