// The one table of the back end's commands (registry.cpp), handed to the
// dispatcher by the application.
#pragma once

#include "dispatch/dispatcher.h"

namespace tavrilo::commands {

// Checked when first asked for: a name malformed or twice, a row without a
// handler or with a frame its route cannot run stops the program with the reason.
const CommandTable& command_table();

}  // namespace tavrilo::commands
