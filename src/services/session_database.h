// The frame every record command shares: a copy of the open session's key, the
// vault's database opened and keyed with it for this command alone. The copy of
// the key is wiped when this returns, whatever the outcome.
#pragma once

#include "base/app.h"
#include "base/result.h"
#include "db/connection.h"

namespace tavrilo {

// APP_LOCKED without a session; the errors of the data folder and of opening the vault.
Result<db::Connection> open_session_database(const App& app);

}  // namespace tavrilo
