// Handlers of the task commands: each reads its argument, takes the operation
// gate and hands the work to the task repository on a vault connection.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

// task_create and task_update: one save, the input's "id" alone decides between
// a new task and a change.
Reply task_save(const App& app, Call& call);
Reply task_list(const App& app, Call& call);
Reply task_complete(const App& app, Call& call);
Reply task_reopen(const App& app, Call& call);
Reply task_delete(const App& app, Call& call);

}  // namespace tavrilo::commands
