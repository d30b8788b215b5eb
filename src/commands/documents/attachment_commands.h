// Handlers of the attachment commands: choosing a file in the native dialog,
// adding it to the store, listing, updating, opening, revealing and removing.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply attachment_select_source(const App& app, Call& call);
Reply attachment_add(const App& app, Call& call);
Reply attachment_list(const App& app, Call& call);
Reply attachment_update(const App& app, Call& call);
Reply attachment_open(const App& app, Call& call);
Reply attachment_reveal(const App& app, Call& call);
Reply attachment_remove(const App& app, Call& call);

}  // namespace tavrilo::commands
