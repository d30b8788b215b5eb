// The command frame: the pieces every handler uses, so that a handler states only
// what is its own. A command runs
//
//   decode -> validate -> gate -> validate -> session -> database -> encode
//
// decode and the validation that needs no state come first, in the handler
// (Args, QX_ARGS_OK); `gated` takes the operation gate; `vault_command` adds the
// validation that follows the gate, the session's key and the vault's database
// (the session's kept connection); the handler's work returns its record (ojson)
// or its error, and the frame turns that into the page's answer.
#pragma once

#include <utility>

#include "base/app.h"
#include "base/error.h"
#include "base/result.h"
#include "commands/args.h"
#include "db/database.h"
#include "dispatch/call.h"
#include "services/session_database.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"

namespace tavrilo {

inline Reply error_reply(const AppError& error) { return Reply{false, app_error_to_invoke_error(error)}; }

inline Reply to_reply(const Status& status) { return status.ok() ? Reply::success() : error_reply(status.error()); }

inline Reply to_reply(const Result<ojson>& result) {
  return result.ok() ? Reply::success(result.value()) : error_reply(result.error());
}

inline Reply to_reply(const Reply& reply) { return reply; }

// Runs `work` while holding the operation gate. `work` returns a Reply, a Status
// or a Result<ojson>.
template <class F>
Reply gated(const App& app, F&& work) {
  auto guard = app.state->begin_operation();
  if (!guard.ok()) return error_reply(guard.error());
  return to_reply(std::forward<F>(work)());
}

// The vault's database of the open session (the connection kept for it, see
// services/session_database.h), held for `work(conn)`.
template <class F>
auto with_vault_database(const App& app, F&& work) -> decltype(work(std::declval<db::Connection&>())) {
  QX_ASSIGN(SessionDatabase session, open_session_database(app));
  return std::forward<F>(work)(*session);
}

// No validation after the gate.
inline Status no_check() { return {}; }

// gate -> `check()` (the validation that follows the gate) -> session ->
// database -> `work(conn)`, answered with its record or its error. For a write
// over several statements, `work` wraps itself in db::in_transaction.
template <class Check, class Work>
Reply vault_command(const App& app, Check&& check, Work&& work) {
  return gated(app, [&]() -> Result<ojson> {
    QX_TRY(std::forward<Check>(check)());
    return with_vault_database(app, std::forward<Work>(work));
  });
}
template <class Work>
Reply vault_command(const App& app, Work&& work) {
  return vault_command(app, no_check, std::forward<Work>(work));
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

// The start of a command that holds nothing of the vault until its dialog is
// answered (saving the recovery key the page shows): no gate, only the session.
inline Result<AsyncStart> begin_async_in_session(AppState& state) {
  const AsyncStart start{state.current_generation()};
  QX_TRY(state.require_unlocked());
  return start;
}

inline Result<OperationGuard> resume_async(AppState& state, const AsyncStart& start) {
  QX_ASSIGN(OperationGuard guard, state.begin_operation());
  if (state.current_generation() != start.generation) return ErrorKind::Locked;
  return guard;
}

}  // namespace tavrilo
