// The case commands: decode the page's argument, take the operation gate and
// hand the record to the case service.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply case_create(const App& app, Call& call);
Reply case_update(const App& app, Call& call);
Reply case_get(const App& app, Call& call);
Reply case_list(const App& app, Call& call);
Reply case_set_clients(const App& app, Call& call);
Reply case_archive(const App& app, Call& call);
Reply case_restore(const App& app, Call& call);
Reply case_add_opponent(const App& app, Call& call);
Reply case_update_opponent(const App& app, Call& call);
Reply case_remove_opponent(const App& app, Call& call);

}  // namespace tavrilo::commands
