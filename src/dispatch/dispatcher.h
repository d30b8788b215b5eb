// The command dispatcher: matches the page's command name against the table it is
// given (the commands layer builds it), and runs the command on the right thread.
//
// Synchronous commands run one after another, in arrival order, on one command
// thread: never on the GTK main thread (key derivation would freeze the window),
// and never on a parallel pool (the page sends several queries at once, and the
// try-lock gate would refuse them at random). `app_lock` goes through the same
// queue. The asynchronous commands (native dialogs, long file work) run on a
// small pool and take the gate themselves.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo {

// Sync: on the one command thread, in arrival order. Async: on the pool.
enum class Route { Sync, Async };

// A command's handler: decodes the call's arguments, takes the gate and the session
// as its command requires, runs it and returns the answer. The commands layer
// builds it from the row's frame and the command's work (commands/frame.h).
using Handler = std::function<Reply(const App&, Call&)>;

// The operation gate as a command's frame takes it.
enum class Gate : std::uint8_t {
  None,         // never: the command answers at any time, even while another runs
  Held,         // from before the validation that follows the gate to the answer
  AfterDialog,  // only once the command's dialog is answered
  ByHandler,    // a bare handler that frames itself (a row built without a frame)
};

// What of the vault a command's frame makes sure of before its work.
enum class Vault : std::uint8_t {
  None,      // nothing: the command needs no vault, or its service opens it itself
  Session,   // an unlocked session ("APP_LOCKED" otherwise)
  Database,  // the session and the vault's database connection, for the work
};

// What the frame does around a command's work, declared by its row.
struct Frame {
  Gate gate = Gate::ByHandler;
  Vault vault = Vault::None;
  // Shows a native dialog: the gate is let go while it is open and taken again
  // after, answering "APP_LOCKED" when the session changed meanwhile.
  bool dialog = false;
  // An asynchronous command belongs to the session it arrived in: a gate it
  // takes once the session changed answers "APP_LOCKED". Not so for the one
  // that must run whatever the session (finishing an interrupted removal).
  bool session_bound = true;
};

// What a row's argument is, as the page is told it (`qx-commands --describe`).
// Each argument of commands/frame.h gives its own, so it cannot say other than
// what the frame decodes; nothing decodes from it.
enum class ArgKind : std::uint8_t {
  None,     // no argument
  Text,     // one text under `key`
  Flag,     // one true-or-false under `key`
  Secret,   // one typed password or recovery key under `key`
  Record,   // one record under `key`, decoded by the layout named `record`
  Custom,   // one value under `key` of a shape the command's own decoder reads (the record it describes, if any)
  Decoded,  // several values under their own keys, read by the layout named `record` (none: a bare handler's)
};

// The kind's name in the description: "none", "text", ...
constexpr std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "none";
    case ArgKind::Text: return "text";
    case ArgKind::Flag: return "flag";
    case ArgKind::Secret: return "secret";
    case ArgKind::Record: return "record";
    case ArgKind::Custom: return "custom";
    case ArgKind::Decoded: return "decoded";
  }
  return "decoded";
}

struct ArgDescription {
  ArgKind kind = ArgKind::Decoded;
  std::string_view key = {};     // the argument's key, for one that has one
  std::string_view record = {};  // the described record's name, for a record or a set of keys
};

// One row of the command table.
struct Command {
  std::string_view name;
  Route route;
  Handler handler;
  Frame frame = {};
  ArgDescription arg = {};
};
using CommandTable = std::vector<Command>;

// What makes a table unusable: a name empty, not lower-case words joined by
// underscores, or twice; a row without a handler; a frame its route cannot run
// (a dialog on the command thread, the vault without the gate, ...). Empty when
// the table is sound.
std::string command_table_fault(const CommandTable& table);
// Stops the program with the fault's text on standard error, for start-up.
void require_sound_command_table(const CommandTable& table);

// First-in first-out worker threads. A thread that finds the queue empty may
// first watch it for `linger` before it sleeps: a job posted meanwhile starts
// at once, without the wake-up of a sleeping thread (tens of microseconds,
// as long as a small read itself).
class WorkQueue {
 public:
  explicit WorkQueue(std::size_t threads, std::chrono::microseconds linger = {});
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;
  void post(std::function<void()> job);
  // Runs what is queued, then joins the threads. Later posts are dropped.
  void stop();

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::atomic<std::size_t> queued_{0};  // jobs_.size(), for the lingering thread to watch
  std::vector<std::thread> threads_;
  std::chrono::microseconds linger_;
  bool stopping_ = false;
};

class Dispatcher {
 public:
  // The table is taken as it is; check it with require_sound_command_table first.
  Dispatcher(App app, CommandTable table, std::size_t async_threads = 4);
  ~Dispatcher();

  // False when no command has that name: nothing was done, and the caller
  // rejects the call with unknown_command_text. True: `respond` is called exactly
  // once, on a command thread, when the command has run.
  bool dispatch(Call call, Responder respond);

  // Like dispatch, but an unknown name is answered too, with the shell's
  // rejection text: `respond` is called exactly once in every case.
  void submit(Call call, Responder respond);
  // Submits and waits for the answer: for callers without an event loop of their
  // own (the command runner, tests, benchmarks).
  Reply call_and_wait(Call call);

  static std::string unknown_command_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
  }

  // The row of that name (exact, case-sensitive), or null.
  const Command* find(std::string_view name) const;
  const CommandTable& table() const { return table_; }
  // Replaces a command's handler (tests drive the thread model with their own).
  void set_handler(std::string_view name, Handler handler);
  const App& app() const { return app_; }
  // Finishes what is queued and stops the threads.
  void shutdown();

 private:
  App app_;
  CommandTable table_;
  std::unordered_map<std::string_view, std::size_t> rows_;  // name -> index into table_
  mutable std::mutex handlers_mutex_;  // guards the handlers of table_ (set_handler)
  WorkQueue sync_;
  WorkQueue async_;
};

}  // namespace tavrilo
