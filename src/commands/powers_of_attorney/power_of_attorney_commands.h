// The power-of-attorney commands: decode the page's argument, take the
// operation gate and hand the record to the power-of-attorney service.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

// Both run the one save: the input's id alone chooses between create and update.
Reply power_of_attorney_create(const App& app, Call& call);
Reply power_of_attorney_update(const App& app, Call& call);
Reply power_of_attorney_get(const App& app, Call& call);
Reply power_of_attorney_list(const App& app, Call& call);
Reply power_of_attorney_archive(const App& app, Call& call);
Reply power_of_attorney_restore(const App& app, Call& call);

}  // namespace tavrilo::commands
