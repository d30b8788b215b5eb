// What every handler shares: turning a work's result into the page's answer
// (`to_reply`, `error_reply`). The frame itself is commands/frame.h, run from
// each command's table row.
//
// The rest serves the handlers that still frame themselves (their rows are
// `row_by_hand`), in the frame's own order
//
//   decode -> validate -> gate -> validate -> session -> database -> encode
//
// `gated_with_input` / `gated_with_id` decode a command's one record or id,
// `gated` takes the operation gate, `vault_command` adds the validation that
// follows the gate, the session and the vault's database (`with_vault_database`),
// and `begin_async` / `resume_async` let the gate go around a native dialog.
#pragma once

#include <utility>

#include "base/app.h"
#include "base/error.h"
#include "base/json_text.h"
#include "base/result.h"
#include "commands/args.h"
#include "db/database.h"
#include "dispatch/call.h"
#include "services/session_database.h"
#include "services/vault/vault_service.h"
#include "state/app_state.h"

namespace tavrilo {

inline Reply error_reply(const AppError& error) { return Reply{false, app_error_to_invoke_error(error), std::nullopt, false}; }

inline Reply to_reply(const Status& status) { return status.ok() ? Reply::success() : error_reply(status.error()); }

inline Reply to_reply(const Result<ojson>& result) {
  return result.ok() ? Reply::success(result.value()) : error_reply(result.error());
}
// A finished answer is moved on, never copied: a list of thousands of records
// would otherwise be built twice over.
inline Reply to_reply(Result<ojson>&& result) {
  return result.ok() ? Reply::success(std::move(result).value()) : error_reply(result.error());
}

// An answer written as JSON text; a text of the records that is not UTF-8 is
// the rejection the writer's error makes, as when a value is written for the wire.
inline Reply to_reply(Result<JsonText>&& result) {
  if (!result.ok()) return error_reply(result.error());
  if (result.value().failed()) return Reply::reject_text(*result.value().error());
  return Reply::success_text(result.value().take());
}

inline Reply to_reply(const Reply& reply) { return reply; }
inline Reply to_reply(Reply&& reply) { return std::move(reply); }

// Runs `work` while holding the operation gate. `work` returns a Reply, a Status,
// a Result<ojson> or a Result<JsonText>.
template <class F>
Reply gated(const App& app, F&& work) {
  auto guard = app.state->begin_operation();
  if (!guard.ok()) return error_reply(guard.error());
  return to_reply(std::forward<F>(work)());
}

// No validation after the gate.
inline Status no_check() { return {}; }

// gate -> `check()` (the validation that follows the gate) -> session ->
// database -> `work(conn)`, answered with its record or its error. For a write
// over several statements, `work` wraps itself in db::in_transaction.
template <class Check, class Work>
Reply vault_command(const App& app, Check&& check, Work&& work) {
  using Answer = decltype(std::forward<Work>(work)(std::declval<db::Connection&>()));
  return gated(app, [&]() -> Answer {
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

// The frame of a command whose one argument is the record "input": decode ->
// gate -> `work(input)`. The record's secret fields are wiped once the work is
// done, whatever its answer.
template <class R, class W>
Reply gated_with_input(const App& app, Call& call, const RecordLayout<R>& layout, W work) {
  Args a(call);
  auto input = a.record("input", layout);
  QX_ARGS_OK(a);
  Reply reply = gated(app, [&] { return work(*input); });
  wipe_secrets(layout, *input);
  return reply;
}

// The frame of a command whose one argument is the text "id": decode -> gate -> `work(id)`.
template <class W>
Reply gated_with_id(const App& app, Call& call, W work) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return gated(app, [&] { return work(*id); });
}

}  // namespace tavrilo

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
