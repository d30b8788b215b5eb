// The global search and the rebuild of its index on request.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply search_global(const App& app, Call& call);
Reply search_rebuild_index(const App& app, Call& call);

}  // namespace tavrilo::commands
