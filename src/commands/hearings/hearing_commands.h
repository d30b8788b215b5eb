// Handlers of the hearing commands: each reads its argument, takes the operation
// gate and hands the work to the hearing repository on a vault connection.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

// hearing_create and hearing_update: one save, the input's "id" alone decides
// between a new hearing and a change.
Reply hearing_save(const App& app, Call& call);
Reply hearing_get(const App& app, Call& call);
Reply hearing_list(const App& app, Call& call);
Reply hearing_delete(const App& app, Call& call);
Reply hearing_record_decision(const App& app, Call& call);

}  // namespace tavrilo::commands
