// The client commands: decode the page's argument, take the operation gate and
// hand the record to the client service.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply client_create(const App& app, Call& call);
Reply client_update(const App& app, Call& call);
Reply client_get(const App& app, Call& call);
Reply client_list(const App& app, Call& call);
Reply client_archive(const App& app, Call& call);
Reply client_restore(const App& app, Call& call);

}  // namespace tavrilo::commands
