// The global search and the rebuild of its index on request.
#pragma once

#include <string>

#include "commands/frame.h"

namespace tavrilo::commands {

Reply search_global(Context& ctx, const std::string& query);
Reply search_rebuild_index(Context& ctx);

}  // namespace tavrilo::commands
