// The command dispatcher: matches the page's command name against the fixed list
// of commands, and runs the command on the right thread.
//
// Synchronous commands run one after another, in arrival order, on one command
// thread: never on the GTK main thread (key derivation would freeze the window),
// and never on a parallel pool (the page sends several queries at once, and the
// try-lock gate would refuse them at random). `app_lock` goes through the same
// queue. The asynchronous commands (native dialogs, long file work) run on a
// small pool and take the gate themselves.
#pragma once

#include <condition_variable>
#include <cstddef>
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

enum class Route { EntryPoint, Dispatcher, Async };

// A command's handler: decodes the call's arguments, takes the gate and the session
// as its command requires, runs it and returns the answer.
using Handler = std::function<Reply(const App&, Call&)>;

struct CommandInfo {
  std::string_view name;
  Route route;
};

// The 83 commands the page may call, with their routes.
const std::vector<CommandInfo>& command_list();
const CommandInfo* find_command(std::string_view name);

// First-in first-out worker threads.
class WorkQueue {
 public:
  explicit WorkQueue(std::size_t threads);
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
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

class Dispatcher {
 public:
  explicit Dispatcher(App app, std::size_t async_threads = 4);
  ~Dispatcher();

  // False when no command of that name is built: nothing was done, and the caller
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

  // Replaces a command's handler (tests drive the thread model with their own).
  void set_handler(std::string_view name, Handler handler);
  const App& app() const { return app_; }
  // Finishes what is queued and stops the threads.
  void shutdown();

 private:
  App app_;
  std::unordered_map<std::string_view, Handler> handlers_;
  std::mutex handlers_mutex_;
  WorkQueue sync_;
  WorkQueue async_;
};

// Registers the handlers of every built command (commands/registry.cpp).
void register_all_commands(std::unordered_map<std::string_view, Handler>& table);

}  // namespace tavrilo
