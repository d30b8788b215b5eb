// The contract between the page and the back end as the back end knows it:
// every command of the table by name, route and argument, every input record the commands
// decode and every stored record they answer with, field by field. `qx-commands
// --describe` prints it; the page's generated types are made from it
// (ui/scripts/contract.mjs).
#pragma once

#include <string>

namespace tavrilo::tools {

// The description as JSON text, two spaces to a level, ending in a new line.
std::string describe_contract();

}  // namespace tavrilo::tools
