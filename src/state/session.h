// Filling and emptying the session slot.
#pragma once

#include "base/result.h"
#include "state/app_state.h"

namespace tavrilo {

// Stores the data key in the session; an older key is wiped first.
Status start_session(AppState& state, const DataKey& key);

// Stores the key only when the generation is still `expected`, checked under the
// session lock. A command that re-opens the session after its own work uses it,
// so a lock that arrived meanwhile (lock_vault moves the generation before it
// empties the slot) is never undone. False when it left the vault locked.
Result<bool> start_session_if_generation(AppState& state, const DataKey& key, std::uint64_t expected);

// Ends the session and forgets everything it left behind: the deletion preview,
// the remembered export (by moving the generation), the kept connection (at once,
// or when the command using it ends), the key, the picked attachment sources and
// the restore slots, in that order. Safe to call while locked.
Status lock_vault(AppState& state);

}  // namespace tavrilo
