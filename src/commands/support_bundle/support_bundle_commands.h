// The support-bundle command: the user picks a new file in the save dialog, and
// the bundle (services/support_bundle.h) is built from the open vault and
// written there. Its row lets the gate go while the dialog is open; the work
// takes it again and gives up with "APP_LOCKED" when the session changed meanwhile.
#pragma once

#include <string>

#include "base/result.h"
#include "commands/frame.h"

namespace tavrilo::commands {

Status support_bundle_save(Context& ctx, const std::string& filter_label);

}  // namespace tavrilo::commands
