/*
 * Takes a command call by name, runs its handler on a worker thread and passes the reply to the
 * caller's responder. submit() goes through dispatch(), which checks the name against the fixed
 * command list, copies the handler out of the shared table and posts a job to one of two
 * WorkQueues. The job runs the handler, wipes the arguments and only then replies. The handler
 * table and each queue have their own mutex, and none of these is held while a handler runs.
 * Shutting down lets queued jobs finish before the threads are joined.
 */
#include "app/dispatcher.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>

#include "app/call_json.h"
#include "app/error.h"

namespace tavrilo {

// The list decides which names exist and which queue each one uses: Async goes to the pool, while
// EntryPoint and Dispatcher both go to the single sync thread. It is built once, on first use, and
// never changes, so pointers from find_command() stay valid.
const std::vector<CommandInfo>& command_list() {
  using enum Route;
  static const std::vector<CommandInfo> kList = {
      // Vault and access
      {"app_get_status", EntryPoint},
      {"app_initialize", EntryPoint},
      {"app_unlock", Dispatcher},
      {"app_lock", Dispatcher},
      {"app_recover_access", Dispatcher},
      {"app_change_password", Dispatcher},
      {"app_replace_recovery_key", Dispatcher},
      {"app_save_recovery_key", Async},
      {"app_print", Async},
      // Settings and profile
      {"profile_get", Dispatcher},
      {"profile_update", EntryPoint},
      {"settings_get", Dispatcher},
      {"settings_update", EntryPoint},
      {"settings_set_usage_counters", Dispatcher},
      {"settings_tray_available", Dispatcher},
      {"settings_open_developer_contact", Dispatcher},
      // Clients
      {"client_create", EntryPoint},
      {"client_update", EntryPoint},
      {"client_get", EntryPoint},
      {"client_list", EntryPoint},
      {"client_archive", EntryPoint},
      {"client_restore", EntryPoint},
      // Cases
      {"case_create", EntryPoint},
      {"case_update", EntryPoint},
      {"case_get", EntryPoint},
      {"case_list", EntryPoint},
      {"case_archive", EntryPoint},
      {"case_restore", EntryPoint},
      {"case_set_clients", EntryPoint},
      {"case_remove_opponent", EntryPoint},
      {"case_add_opponent", Dispatcher},
      {"case_update_opponent", Dispatcher},
      // Powers of attorney
      {"power_of_attorney_create", EntryPoint},
      {"power_of_attorney_update", EntryPoint},
      {"power_of_attorney_get", EntryPoint},
      {"power_of_attorney_list", EntryPoint},
      {"power_of_attorney_archive", EntryPoint},
      {"power_of_attorney_restore", EntryPoint},
      // Search
      {"search_global", EntryPoint},
      {"search_rebuild_index", EntryPoint},
      // Hearings, tasks and dashboard
      {"hearing_create", EntryPoint},
      {"hearing_update", EntryPoint},
      {"hearing_get", EntryPoint},
      {"hearing_list", EntryPoint},
      {"hearing_record_decision", EntryPoint},
      {"hearing_delete", EntryPoint},
      {"task_create", EntryPoint},
      {"task_update", EntryPoint},
      {"task_list", EntryPoint},
      {"task_complete", EntryPoint},
      {"task_reopen", EntryPoint},
      {"task_delete", EntryPoint},
      {"dashboard_get_summary", EntryPoint},
      // Documents
      {"attachment_add", EntryPoint},
      {"attachment_update", EntryPoint},
      {"attachment_list", EntryPoint},
      {"attachment_open", EntryPoint},
      {"attachment_reveal", EntryPoint},
      {"attachment_remove", EntryPoint},
      {"attachment_select_source", Async},
      // Finances
      {"fee_agreement_save", Dispatcher},
      {"payment_save", EntryPoint},
      {"payment_list", EntryPoint},
      {"payment_delete", EntryPoint},
      {"expense_save", EntryPoint},
      {"expense_list", EntryPoint},
      {"expense_delete", EntryPoint},
      {"finance_case_summary", EntryPoint},
      {"finance_client_summary", Dispatcher},
      // Backup and restore
      {"backup_create", Async},
      {"backup_latest_successful", EntryPoint},
      {"backup_reveal", EntryPoint},
      {"backup_save_copy", Async},
      {"backup_select_for_restore", Async},
      {"backup_prepare_restore", Async},
      {"backup_commit_restore", Async},
      {"backup_cancel_restore", EntryPoint},
      // Export, deletion and support
      {"export_create", Async},
      {"export_reveal", Async},
      {"deletion_preview", Async},
      {"deletion_commit", Async},
      {"deletion_retry_cleanup", Async},
      {"support_bundle_save", Async},
  };
  return kList;
}

const CommandInfo* find_command(std::string_view name) {
  // Exact, case-sensitive; the list is small enough that a scan costs nothing.
  const auto& list = command_list();
  auto it = std::find_if(list.begin(), list.end(), [name](const CommandInfo& c) { return c.name == name; });
  return it == list.end() ? nullptr : &*it;
}

// The threads start in the body, once the members are constructed, because run() uses the mutex
// and the job list at once.
WorkQueue::WorkQueue(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkQueue::~WorkQueue() { stop(); }

void WorkQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // Once stopping has begun a job is dropped without being run, since the threads may already
    // have left their loop.
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

// Waits until the jobs already queued have run. A second call finds no threads and does nothing,
// so shutdown() may be followed by the destructors. It must not be called from one of the queue's
// own jobs, as a thread cannot join itself.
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
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // An empty list here means stopping_ is set; while jobs remain, the thread keeps taking them
      // even during a stop.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Run outside the lock, so that other threads can post and take jobs meanwhile.
    job();
  }
}

// With one thread, sync_ runs its commands one at a time in the order they were posted; those on
// async_ may overlap with them and, given several threads, with each other.
Dispatcher::Dispatcher(App app, std::size_t async_threads) : app_(app), sync_(1), async_(async_threads) {
  register_all_commands(handlers_);
}

Dispatcher::~Dispatcher() { shutdown(); }

void Dispatcher::shutdown() {
  // The sync queue drains first, and async_ still accepts jobs until its own stop begins.
  sync_.stop();
  async_.stop();
}

// The name is copied first because the call is moved into dispatch(), and the rejection text still
// needs it.
void Dispatcher::submit(Call call, Responder respond) {
  std::string name = call.cmd;
  // `respond` is only moved from when the call was taken.
  if (!dispatch(std::move(call), respond)) respond(Reply::reject_text(unknown_command_text(name)));
}

// Blocks until the reply arrives. A handler on the sync thread must not use it for another sync
// command: that job would wait behind the one waiting for it. The promise is shared because
// std::function needs a copyable callable and std::promise can only be moved.
Reply Dispatcher::call_and_wait(Call call) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto answer = promise->get_future();
  submit(std::move(call), [promise](Reply r) { promise->set_value(std::move(r)); });
  return answer.get();
}

// Names outside the list are ignored. A replacement affects later calls only, as jobs already
// posted carry their own copy of the handler.
void Dispatcher::set_handler(std::string_view name, Handler handler) {
  const CommandInfo* info = find_command(name);
  if (info == nullptr) return;
  std::lock_guard lock(handlers_mutex_);
  handlers_[info->name] = std::move(handler);
}

// False means nothing was posted and `respond` was not called, so the caller has to answer.
bool Dispatcher::dispatch(Call call, Responder respond) {
  const CommandInfo* info = find_command(call.cmd);
  if (info == nullptr) return false;
  Handler handler;
  {
    std::lock_guard lock(handlers_mutex_);
    auto it = handlers_.find(info->name);
    if (it == handlers_.end() || !it->second) return false;  // not built yet
    handler = it->second;
  }
  // The job is mutable because it wipes its own copy of the arguments and moves `respond` out. It
  // uses `this`, which is why the destructor drains both queues first.
  auto job = [this, handler = std::move(handler), call = std::move(call), respond = std::move(respond)]() mutable {
    Reply reply;
    try {
      reply = handler(app_, call);
    } catch (const std::exception& e) {
      // A command must never leave the page waiting: an unexpected failure is an
      // ordinary "OPERATION_FAILED".
      reply = Reply{false, app_error_to_invoke_error(AppError(ErrorKind::Operation, e.what()))};
    }
    // Typed passwords and recovery keys travel as strings in the argument object;
    // none of them outlives the command.
    wipe_strings(call.args);
    // Comes after the wipe, so the arguments held by the job are already cleared when the caller
    // sees the reply.
    respond(std::move(reply));
  };
  (info->route == Route::Async ? async_ : sync_).post(std::move(job));
  return true;
}

}  // namespace tavrilo
