#include "dispatch/dispatcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>

#include "base/error.h"
#include "dispatch/call_json.h"

namespace tavrilo {

namespace {

// Lower-case ASCII words of letters and digits joined by single underscores,
// starting with a letter: "client_get".
bool is_well_formed_command_name(std::string_view name) {
  if (name.empty() || name.front() < 'a' || name.front() > 'z' || name.back() == '_') return false;
  char previous = 0;
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!word && !(c == '_' && previous != '_')) return false;
    previous = c;
  }
  return true;
}

// Why a row's frame cannot run on its route; empty when it can.
std::string frame_fault(const Command& c) {
  const Frame& f = c.frame;
  if (f.gate == Gate::ByHandler && (f.vault != Vault::None || f.dialog))
    return "frames itself yet declares a frame";
  if (f.dialog && c.route != Route::Async) return "shows a dialog on the command thread";
  if (f.dialog && f.gate != Gate::Held && f.gate != Gate::AfterDialog) return "shows a dialog without the gate";
  if (f.gate == Gate::AfterDialog && !f.dialog) return "takes the gate after a dialog it does not show";
  if (f.vault != Vault::None && f.gate == Gate::None) return "needs the vault without the gate";
  if (f.vault == Vault::Database && f.dialog) return "would hold the database open across its dialog";
  return {};
}

}  // namespace

std::string command_table_fault(const CommandTable& table) {
  std::set<std::string_view> seen;
  for (const Command& c : table) {
    if (c.name.empty()) return "a command without a name";
    const std::string name(c.name);
    if (!is_well_formed_command_name(c.name)) return "command \"" + name + "\" is not a well-formed name";
    if (!seen.insert(c.name).second) return "command " + name + " is bound twice";
    if (!c.handler) return "command " + name + " has no handler";
    if (std::string fault = frame_fault(c); !fault.empty()) return "command " + name + " " + fault;
  }
  return {};
}

void require_sound_command_table(const CommandTable& table) {
  const std::string fault = command_table_fault(table);
  if (fault.empty()) return;
  std::fprintf(stderr, "qaderly: the command table is wrong: %s\n", fault.c_str());
  std::abort();
}

namespace {

// Watches `ready` for up to `limit` without sleeping: true once it holds. It
// yields the core between looks rather than spinning on it, since the thread
// it waits for may have been woken onto this very core, and would otherwise
// wait for the watch to end.
template <class Ready>
bool watch_for(std::chrono::microseconds limit, Ready ready) {
  if (limit.count() <= 0) return ready();
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return ready();
    std::this_thread::yield();
  }
  return true;
}

// How long the command thread watches its queue after a command, and a caller
// of call_and_wait its answer, before sleeping. The page sends a screen's
// queries together, and a small read takes about as long as a thread's wake-up.
// Not on a machine of one core: there the thread waited for runs only when the
// watch yields to it, so the watch would add nothing but its own looks.
std::chrono::microseconds linger() {
  static const bool several_cores = std::thread::hardware_concurrency() > 1;
  return several_cores ? std::chrono::microseconds(200) : std::chrono::microseconds(0);
}

}  // namespace

WorkQueue::WorkQueue(std::size_t threads, std::chrono::microseconds linger) : linger_(linger) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkQueue::~WorkQueue() { stop(); }

void WorkQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    queued_.store(jobs_.size(), std::memory_order_release);
  }
  cv_.notify_one();
}

void WorkQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void WorkQueue::run() {
  for (;;) {
    std::function<void()> job;
    watch_for(linger_, [this] { return queued_.load(std::memory_order_acquire) != 0; });
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      queued_.store(jobs_.size(), std::memory_order_relaxed);
    }
    job();
  }
}


Dispatcher::Dispatcher(App app, CommandTable table, std::size_t async_threads)
    : app_(app), table_(std::move(table)), sync_(1, linger()), async_(async_threads) {
  for (std::size_t i = 0; i < table_.size(); ++i) rows_.emplace(table_[i].name, i);
}

const Command* Dispatcher::find(std::string_view name) const {
  auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : &table_[it->second];
}

Dispatcher::~Dispatcher() { shutdown(); }

void Dispatcher::shutdown() {
  sync_.stop();
  async_.stop();
}

void Dispatcher::submit(Call call, Responder respond) {
  std::string name = call.cmd;
  // `respond` is only moved from when the call was taken.
  if (!dispatch(std::move(call), respond)) respond(Reply::reject_text(unknown_command_text(name)));
}

Reply Dispatcher::call_and_wait(Call call) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> ready{false};
    Reply reply;
  };
  auto answer = std::make_shared<Answer>();
  submit(std::move(call), [answer](Reply r) {
    answer->reply = std::move(r);
    {
      std::lock_guard lock(answer->mutex);
      answer->ready.store(true, std::memory_order_release);
    }
    answer->cv.notify_one();
  });
  const auto ready = [&answer] { return answer->ready.load(std::memory_order_acquire); };
  if (!watch_for(linger(), ready)) {
    std::unique_lock lock(answer->mutex);
    answer->cv.wait(lock, ready);
  }
  return std::move(answer->reply);
}

void Dispatcher::set_handler(std::string_view name, Handler handler) {
  auto it = rows_.find(name);
  if (it == rows_.end()) return;
  std::lock_guard lock(handlers_mutex_);
  table_[it->second].handler = std::move(handler);
}

bool Dispatcher::dispatch(Call call, Responder respond) {
  auto row = rows_.find(call.cmd);
  if (row == rows_.end()) return false;
  const Command& command = table_[row->second];
  Handler handler;
  {
    std::lock_guard lock(handlers_mutex_);
    if (!command.handler) return false;  // none set (a test took it away)
    handler = command.handler;
  }
  auto job = [this, handler = std::move(handler), call = std::move(call), respond = std::move(respond)]() mutable {
    Reply reply;
    try {
      reply = handler(app_, call);
    } catch (const std::exception& e) {
      // A command must never leave the page waiting: an unexpected failure is an
      // ordinary "OPERATION_FAILED".
      reply = Reply{false, app_error_to_invoke_error(AppError(ErrorKind::Operation, e.what())), std::nullopt, false};
    }
    // Typed passwords and recovery keys travel as strings in the argument object;
    // none of them outlives the command.
    wipe_strings(call.args);
    respond(std::move(reply));
  };
  (command.route == Route::Async ? async_ : sync_).post(std::move(job));
  return true;
}

}  // namespace tavrilo
