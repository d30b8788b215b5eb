// Filling and emptying the session slot.
#pragma once

#include "app/result.h"
#include "state/app_state.h"

namespace tavrilo {

// Stores the data key in the session; an older key is wiped first.
Status start_session(AppState& state, const DataKey& key);

// Ends the session and forgets everything it left behind: the deletion preview,
// the remembered export (by moving the generation), the key, the picked attachment
// sources and the restore slots, in that order. Safe to call while locked.
Status lock_vault(AppState& state);

}  // namespace tavrilo
