// The one table of the back end's commands (registry.cpp), handed to the
// dispatcher by the application.
#pragma once

#include <cstddef>

#include "dispatch/dispatcher.h"

namespace tavrilo::commands {

// The page calls exactly these many commands; the table must have a row for each.
inline constexpr std::size_t kCommandCount = 83;

// Checked when first asked for: a name twice, or a row too many or too few, stops
// the program with the reason.
const CommandTable& command_table();

}  // namespace tavrilo::commands
