// Handlers of the export commands: writing an unencrypted export into a folder
// the user picks, and showing the last one in the file manager. The page never
// sees the export's path; a token stands for it.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply export_create(const App& app, Call& call);
Reply export_reveal(const App& app, Call& call);

}  // namespace tavrilo::commands
