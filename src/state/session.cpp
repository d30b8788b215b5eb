#include "state/session.h"

namespace tavrilo {

Status start_session(AppState& state, const DataKey& key) {
  auto s = state.session.lock();
  if (!s) return ErrorKind::Locked;
  // Assigning over a held key overwrites its bytes in place.
  **s = key;
  return {};
}

Result<bool> start_session_if_generation(AppState& state, const DataKey& key, std::uint64_t expected) {
  auto s = state.session.lock();
  if (!s) return ErrorKind::Locked;
  if (state.current_generation() != expected) return false;
  **s = key;
  return true;
}

Status lock_vault(AppState& state) {
  {
    auto d = state.pending_deletion.lock();
    if (!d) return ErrorKind::Operation;
    (*d)->reset();
  }
  state.advance_generation();
  state.kept_connection.drop_soon();
  {
    auto s = state.session.lock();
    if (!s) return ErrorKind::Locked;
    (*s)->reset();  // the DataKey's destructor wipes its bytes
  }
  QX_TRY(state.clear_attachment_sources());
  QX_TRY(state.clear_restore());
  return {};
}

}  // namespace tavrilo
