// Small pieces every command handler uses: turning results into the page's answer
// and running a command under the operation gate.
#pragma once

#include <utility>

#include "base/app.h"
#include "base/error.h"
#include "base/result.h"
#include "commands/args.h"
#include "dispatch/call.h"
#include "state/app_state.h"

namespace tavrilo {

inline Reply error_reply(const AppError& error) { return Reply{false, app_error_to_invoke_error(error)}; }

inline Reply to_reply(const Status& status) { return status.ok() ? Reply::success() : error_reply(status.error()); }

inline Reply to_reply(const Result<ojson>& result) {
  return result.ok() ? Reply::success(result.value()) : error_reply(result.error());
}

// Runs `work` (returning a Reply) while holding the operation gate.
template <class F>
Reply gated(const App& app, F&& work) {
  auto guard = app.state->begin_operation();
  if (!guard.ok()) return error_reply(guard.error());
  return std::forward<F>(work)();
}

}  // namespace tavrilo

// Inside a handler: stop with the argument rejection when decoding failed.
#define QX_ARGS_OK(args)                         \
  do {                                           \
    if ((args).failed()) return (args).rejection(); \
  } while (0)

namespace tavrilo {

// The shape shared by the asynchronous commands that show a native dialog: check
// the gate (and the session) first, remember the session generation and let the
// gate go while the dialog is open; afterwards take the gate again and give up
// with "APP_LOCKED" if a session started or ended meanwhile.
struct AsyncStart {
  std::uint64_t generation;
};

inline Result<AsyncStart> begin_async(AppState& state, bool needs_session) {
  QX_ASSIGN(OperationGuard guard, state.begin_operation());
  if (needs_session && !state.is_unlocked()) return ErrorKind::Locked;
  return AsyncStart{state.current_generation()};
}

inline Result<OperationGuard> resume_async(AppState& state, const AsyncStart& start) {
  QX_ASSIGN(OperationGuard guard, state.begin_operation());
  if (state.current_generation() != start.generation) return ErrorKind::Locked;
  return guard;
}

}  // namespace tavrilo
