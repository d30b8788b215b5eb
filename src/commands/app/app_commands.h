// The vault-and-access commands that belong to the core runtime.
#pragma once

#include "commands/frame.h"

namespace tavrilo::commands {

Status app_lock(Context& ctx);
Reply settings_tray_available(Context& ctx);
Status app_print(Context& ctx);

}  // namespace tavrilo::commands
