// Handlers of the settings and lawyer-profile commands.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply profile_get(const App& app, Call& call);
Reply profile_update(const App& app, Call& call);
Reply settings_get(const App& app, Call& call);
Reply settings_update(const App& app, Call& call);
Reply settings_set_usage_counters(const App& app, Call& call);
Reply settings_open_developer_contact(const App& app, Call& call);

}  // namespace tavrilo::commands
