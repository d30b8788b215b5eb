// The command frame, run once for every command from its table row: a command's
// work is a function of its context and its decoded argument that returns its
// result, and everything around it is done here, in this order:
//
//   decode -> validation needing no state -> gate -> validation after the gate
//          -> session -> database -> work -> encode
//
// The row's `Frame` (dispatch/dispatcher.h) says which of gate, session and
// database the command needs and whether it shows a native dialog; its
// argument (`no_args`, `id_arg`, `text_arg`, `flag_arg`, `secret_arg`,
// `record_arg`, `input_arg`, `custom_arg`, `decoded_args`) says how the call
// is decoded and which checks stand before and after the gate, and describes
// itself to the page's contract (`describe()`: its kind, key and record). A bad form is
// so answered with its validation error even while the vault is locked, and
// "OPERATION_BUSY" comes before any check that follows the gate.
//
// A command's session generation is read when it arrives; a gate an
// asynchronous command takes after that answers "APP_LOCKED" when the session
// changed meanwhile (unless its frame is not `session_bound`). A dialog runs
// inside the work through `Context::with_gate_free`, the only place the gate
// is let go. Running out of memory in asynchronous work answers
// "OPERATION_FAILED" with the gate released, never ends the process.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/app.h"
#include "base/error.h"
#include "base/result.h"
#include "base/secret.h"
#include "commands/args.h"
#include "commands/support.h"
#include "db/connection.h"
#include "dispatch/call.h"
#include "dispatch/dispatcher.h"
#include "services/session_database.h"
#include "state/app_state.h"

namespace tavrilo::commands {

template <class A, class W>
class FrameRunner;

// What a command's work is given: the application, the call, and what its
// frame holds for it.
class Context {
 public:
  Context(const App& the_app, Call& the_call, const Frame& frame) : app(the_app), call(the_call), frame_(frame) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const App& app;
  Call& call;

  AppState& state() const { return *app.state; }
  // The vault's database, under a frame that opens it (Vault::Database; a
  // dialog command opens it after its dialog, with `with_vault_database`).
  db::Connection& db() const { return *db_; }
  // The session generation the command arrived in.
  std::uint64_t generation() const { return generation_; }
  // A lock, an unlock or a new session since the command started.
  bool session_changed() const { return state().current_generation() != generation_; }

  // Runs `dialog()` (which returns a Result) with the gate let go, then takes
  // the gate again: "OPERATION_BUSY" when another command holds it,
  // "APP_LOCKED" when the session changed meanwhile or, under a frame that
  // needs it, is no longer there. The dialog's own failure (a cancel) comes first.
  // Only a row whose frame shows a dialog may let its gate go.
  template <class F>
  auto with_gate_free(F&& dialog) -> decltype(std::forward<F>(dialog)()) {
    if (!frame_.dialog) return AppError(ErrorKind::Operation, "a dialog outside a dialog command's frame");
    gate_.release();
    auto answer = std::forward<F>(dialog)();
    if (!answer.ok()) return answer;
    auto gate = state().begin_operation();
    if (!gate.ok()) return std::move(gate).error();
    gate_ = std::move(gate).value();
    if (session_changed()) return AppError(ErrorKind::Locked);
    if (frame_.vault != Vault::None) {
      if (auto key = state().require_unlocked(); !key.ok()) return std::move(key).error();
    }
    return answer;
  }

 private:
  template <class A, class W>
  friend class FrameRunner;

  const Frame& frame_;
  db::Connection* db_ = nullptr;
  OperationGuard gate_;  // holds the gate when the frame took it
  std::uint64_t generation_ = 0;
};

// ---- arguments: how a call is decoded, and the checks around the gate

// The validation of a decoded argument: before the gate (needs no state), or
// right after it (before the session). Either may be left out.
template <class V>
struct ArgChecks {
  Status (*before_gate)(const V&) = nullptr;
  Status (*after_gate)(const V&) = nullptr;
};

// No argument: the work is `work(ctx)`.
struct NoArgs {
  using Value = std::monostate;
  std::optional<Value> decode(Args&) const { return Value{}; }
  ArgChecks<Value> checks{};
  static constexpr ArgDescription describe() { return {ArgKind::None}; }
};
inline constexpr NoArgs no_args{};

// One plain value under its key, read by the reader of its type (`read`) and
// described to the page as `kind`: the work is `work(ctx, value)`.
template <class T, std::optional<T> (Args::*read)(std::string_view), ArgKind kind>
struct ValueArg {
  using Value = T;
  std::string_view key;
  ArgChecks<Value> checks{};
  std::optional<Value> decode(Args& a) const { return (a.*read)(key); }
  constexpr ArgDescription describe() const { return {kind, key}; }
};

// One text argument: the work is `work(ctx, text)`.
using TextArg = ValueArg<std::string, &Args::text, ArgKind::Text>;
inline constexpr TextArg text_arg(std::string_view key, ArgChecks<std::string> checks = {}) {
  return TextArg{key, checks};
}
// The text "id" of the record the command is about.
inline constexpr TextArg id_arg{"id"};

// One true-or-false argument.
using FlagArg = ValueArg<bool, &Args::boolean, ArgKind::Flag>;
inline constexpr FlagArg flag_arg(std::string_view key) { return FlagArg{key}; }

// One argument of a shape no layout describes, read by the command's own
// decoder (`Decoded<T> decode(const ajson&)`), under the page's name for the
// record its decoder describes (a deletion's target), if it does.
template <class T>
struct CustomArg {
  using Value = T;
  std::string_view key;
  Decoded<T> (*decoder)(const ajson&);
  std::string_view record = {};
  ArgChecks<Value> checks{};
  std::optional<Value> decode(Args& a) const { return a.custom(key, decoder, false); }
  constexpr ArgDescription describe() const { return {ArgKind::Custom, key, record}; }
};
template <class T>
CustomArg<T> custom_arg(std::string_view key, Decoded<T> (*decoder)(const ajson&), std::string_view record = {}) {
  return CustomArg<T>{key, decoder, record};
}

// One typed password or recovery key, wiped once the command is done.
struct SecretArg {
  using Value = SecretString;
  std::string_view key;
  ArgChecks<Value> checks{};
  std::optional<Value> decode(Args& a) const {
    SecretString secret = a.secret(key);
    if (a.failed()) return std::nullopt;
    return std::optional<Value>(std::move(secret));
  }
  constexpr ArgDescription describe() const { return {ArgKind::Secret, key}; }
};
inline constexpr SecretArg secret_arg(std::string_view key) { return SecretArg{key}; }

// One record decoded by its layout: the work is `work(ctx, record)`. Its secret
// fields are wiped once the work is done, whatever its answer.
template <class R>
struct RecordArg {
  using Value = R;
  std::string_view key;
  const RecordLayout<R>* layout;
  ArgChecks<Value> checks{};
  std::optional<Value> decode(Args& a) const { return a.record(key, *layout); }
  void done(Value& r) const { wipe_secrets(*layout, r); }
  ArgDescription describe() const { return {ArgKind::Record, key, layout->page_name()}; }
};
template <class R>
RecordArg<R> record_arg(std::string_view key, const RecordLayout<R>& layout, ArgChecks<R> checks = {}) {
  return RecordArg<R>{key, &layout, checks};
}
// The record "input", the one argument of most record commands.
template <class R>
RecordArg<R> input_arg(const RecordLayout<R>& layout, ArgChecks<R> checks = {}) {
  return record_arg("input", layout, checks);
}

// A set of arguments the command reads from the call itself, each under its
// own key (`decoded_args(kExportArgsLayout)`): the layout's fields are those
// keys in the order they are read, and the frame answers the first rejection.
// The same layout describes the keys to the page's contract, so the two cannot
// name different ones. Its secrets are wiped after the work, or at once when a
// later key is rejected.
template <class T>
struct DecodedArgs {
  using Value = T;
  const RecordLayout<T>* layout;
  ArgChecks<Value> checks{};
  std::optional<Value> decode(Args& a) const {
    T value{};
    for (const auto& f : layout->fields) {
      if (!a.field(f, value)) {
        wipe_secrets(*layout, value);
        return std::nullopt;
      }
    }
    return std::optional<Value>(std::move(value));
  }
  void done(Value& value) const { wipe_secrets(*layout, value); }
  ArgDescription describe() const { return {ArgKind::Decoded, {}, layout->page_name()}; }
};
template <class T>
DecodedArgs<T> decoded_args(const RecordLayout<T>& layout, ArgChecks<T> checks = {}) {
  return DecodedArgs<T>{&layout, checks};
}

// ---- the frame itself

template <class A, class W>
class FrameRunner {
 public:
  FrameRunner(Frame frame, Route route, A arg, W work)
      : frame_(frame), route_(route), arg_(std::move(arg)), work_(std::move(work)) {}

  Reply operator()(const App& app, Call& call) const {
    if (route_ != Route::Async) return run(app, call);
    try {
      return run(app, call);
    } catch (const std::bad_alloc&) {
      return error_reply(AppError(ErrorKind::Operation, "out of memory"));
    }
  }

 private:
  using Value = typename A::Value;

  Reply run(const App& app, Call& call) const {
    std::optional<Value> value;
    {
      Args a(call);
      value = arg_.decode(a);
      if (a.failed()) return a.rejection();
    }
    Reply reply = framed(app, call, *value);
    if constexpr (requires { arg_.done(*value); }) arg_.done(*value);
    return reply;
  }

  Reply framed(const App& app, Call& call, Value& value) const {
    if (arg_.checks.before_gate != nullptr)
      if (Status s = arg_.checks.before_gate(value); !s.ok()) return error_reply(s.error());
    Context ctx(app, call, frame_);
    AppState& state = *app.state;
    const bool bound = route_ == Route::Async && frame_.session_bound;
    ctx.generation_ = state.current_generation();
    if (frame_.gate == Gate::Held) {
      auto gate = state.begin_operation();
      if (!gate.ok()) return error_reply(gate.error());
      ctx.gate_ = std::move(gate).value();
      if (bound && ctx.session_changed()) return error_reply(ErrorKind::Locked);
    }
    if (arg_.checks.after_gate != nullptr)
      if (Status s = arg_.checks.after_gate(value); !s.ok()) return error_reply(s.error());
    if (frame_.vault == Vault::Session)
      if (auto key = state.require_unlocked(); !key.ok()) return error_reply(key.error());
    if (frame_.vault != Vault::Database) return to_reply(run_work(ctx, value));
    auto database = open_session_database(app);
    if (!database.ok()) return error_reply(database.error());
    ctx.db_ = &*database.value();
    return to_reply(run_work(ctx, value));
  }

  decltype(auto) run_work(Context& ctx, Value& value) const {
    if constexpr (std::is_same_v<Value, std::monostate>) {
      return work_(ctx);
    } else {
      return work_(ctx, value);
    }
  }

  Frame frame_;
  Route route_;
  A arg_;
  W work_;
};

// One row of the command table: its name, its route, its frame, its argument
// and its work. The row's argument description is the argument's own.
template <class A, class W>
Command row(std::string_view name, Route route, Frame frame, A arg, W work) {
  const ArgDescription described = arg.describe();
  return Command{name, route, FrameRunner<A, W>(frame, route, std::move(arg), std::move(work)), frame, described};
}

// The frames the table's rows use.
namespace frames {
inline constexpr Frame kFree{Gate::None, Vault::None, false};
inline constexpr Frame kGated{Gate::Held, Vault::None, false};
inline constexpr Frame kSession{Gate::Held, Vault::Session, false};
inline constexpr Frame kDatabase{Gate::Held, Vault::Database, false};
inline constexpr Frame kDialog{Gate::Held, Vault::None, true};
inline constexpr Frame kSessionDialog{Gate::Held, Vault::Session, true};
inline constexpr Frame kDialogThenGate{Gate::AfterDialog, Vault::Session, true};
inline constexpr Frame kGatedAnySession{Gate::Held, Vault::None, false, false};
}  // namespace frames

}  // namespace tavrilo::commands
