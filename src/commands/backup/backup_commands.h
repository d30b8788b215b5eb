// Handlers of the backup commands: making a backup, the latest successful one,
// showing the newest file, saving a copy of it, and the four steps of a restore.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply backup_create(const App& app, Call& call);
Reply backup_latest_successful(const App& app, Call& call);
Reply backup_reveal(const App& app, Call& call);
Reply backup_save_copy(const App& app, Call& call);
Reply backup_select_for_restore(const App& app, Call& call);
Reply backup_prepare_restore(const App& app, Call& call);
Reply backup_commit_restore(const App& app, Call& call);
Reply backup_cancel_restore(const App& app, Call& call);

}  // namespace tavrilo::commands
