// The dispatcher as the page meets it: names, routes, the order of decoding, gate
// and session, the command threads, and one answer per call.
#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "commands/registry.h"
#include "commands/frame.h"
#include "shell/scripted_shell.h"
#include "state/session.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

using testing::error_code;
using testing::Harness;

DataKey some_key() {
  std::array<std::uint8_t, 32> raw{};
  raw.fill(0x5a);
  return DataKey(raw);
}

// A gated command with a text argument that needs the session, registered under a
// real name the way a built command is.
Handler gated_echo() {
  return commands::row("client_get", Route::Sync, commands::frames::kSession, commands::id_arg,
                       [](commands::Context&, const std::string& id) { return Reply::success(id); })
      .handler;
}

// An asynchronous command with a save dialog.
Handler async_with_dialog() {
  return commands::row("backup_create", Route::Async, commands::frames::kSessionDialog, commands::no_args,
                       [](commands::Context& ctx) -> Result<JsonText> {
                         QX_ASSIGN(std::string path, ctx.with_gate_free([&]() -> Result<std::string> {
                           DialogAnswer answer = ctx.app.shell->save_file_dialog({});
                           if (answer.kind == DialogAnswer::Kind::Cancelled) return ErrorKind::Cancelled;
                           return answer.paths.at(0).string();
                         }));
                         JsonText out;
                         out.string(path);
                         return out;
                       })
      .handler;
}

// The table binds exactly the commands the page's client calls, each once and
// under the name the page uses; the ones that wait for a native dialog or run
// long enough to hold the queue run in the background, every other one on the
// command thread in arrival order.
TEST(Dispatcher, CommandTableBindsWhatThePageCallsOnTheirRoutes) {
  const std::string client = testing::slurp(testing::source_file("ui/src/lib/commands/client.ts"));
  ASSERT_FALSE(client.empty());
  std::set<std::string> page;
  for (std::size_t at = 0; (at = client.find("call<", at)) != std::string::npos; ++at) {
    const std::size_t open = client.find("(\"", at);
    ASSERT_NE(open, std::string::npos);
    const std::size_t close = client.find('"', open + 2);
    EXPECT_TRUE(page.insert(client.substr(open + 2, close - open - 2)).second) << "the page calls a command twice";
  }

  std::set<std::string> table, background;
  for (const auto& c : commands::command_table()) {
    EXPECT_TRUE(table.insert(std::string(c.name)).second) << c.name << " is bound twice";
    if (c.route == Route::Async) background.emplace(c.name);
  }
  EXPECT_EQ(table, page);
  EXPECT_EQ(background, (std::set<std::string>{
                            "app_save_recovery_key", "app_print", "attachment_select_source", "backup_create",
                            "backup_save_copy", "backup_select_for_restore", "backup_prepare_restore",
                            "backup_commit_restore", "export_create", "export_reveal", "deletion_preview",
                            "deletion_commit", "deletion_retry_cleanup", "support_bundle_save"}));
}

// A table that binds a name twice, holds a malformed name, a row without a
// handler or a frame its route cannot run, never runs: start-up stops with the
// reason.
TEST(DispatcherDeathTest, UnsoundTableStopsStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const CommandTable& table = commands::command_table();
  EXPECT_EQ(command_table_fault(table), "");
  const Handler any = table.front().handler;

  CommandTable twice = table;
  twice.push_back({"app_lock", Route::Sync, any});
  EXPECT_EQ(command_table_fault(twice), "command app_lock is bound twice");
  EXPECT_DEATH(require_sound_command_table(twice), "the command table is wrong: command app_lock is bound twice");

  struct Case {
    Command row;
    std::string fault;
  };
  const Case cases[] = {
      {{"", Route::Sync, any}, "a command without a name"},
      {{"App_lock", Route::Sync, any}, "command \"App_lock\" is not a well-formed name"},
      {{"app_lock ", Route::Sync, any}, "command \"app_lock \" is not a well-formed name"},
      {{"app__lock", Route::Sync, any}, "command \"app__lock\" is not a well-formed name"},
      {{"app_lock_", Route::Sync, any}, "command \"app_lock_\" is not a well-formed name"},
      {{"_app_lock", Route::Sync, any}, "command \"_app_lock\" is not a well-formed name"},
      {{"plugin:event|emit", Route::Sync, any}, "command \"plugin:event|emit\" is not a well-formed name"},
      {{"app_lock_all", Route::Sync, nullptr}, "command app_lock_all has no handler"},
      {{"app_save_all", Route::Sync, any, {Gate::Held, Vault::Session, true}},
       "command app_save_all shows a dialog on the command thread"},
      {{"app_save_all", Route::Async, any, {Gate::None, Vault::None, true}},
       "command app_save_all shows a dialog without the gate"},
      {{"app_save_all", Route::Async, any, {Gate::AfterDialog, Vault::Session, false}},
       "command app_save_all takes the gate after a dialog it does not show"},
      {{"app_save_all", Route::Async, any, {Gate::Held, Vault::Database, true}},
       "command app_save_all would hold the database open across its dialog"},
      {{"app_read_all", Route::Sync, any, {Gate::None, Vault::Session, false}},
       "command app_read_all needs the vault without the gate"},
      {{"app_read_all", Route::Sync, any, {Gate::ByHandler, Vault::Database, false}},
       "command app_read_all frames itself yet declares a frame"},
  };
  for (const Case& c : cases) {
    CommandTable bad = table;
    bad.insert(bad.begin() + 3, c.row);
    EXPECT_EQ(command_table_fault(bad), c.fault) << c.row.name;
  }
  CommandTable unbuilt = table;
  unbuilt.push_back({"app_lock_all", Route::Sync, nullptr});
  EXPECT_DEATH(require_sound_command_table(unbuilt), "command app_lock_all has no handler");
}

TEST(Dispatcher, NamesMatchExactly) {
  Harness h;
  EXPECT_TRUE(h.call("app_lock").ok);
  for (const char* name : {"App_lock", "app_lock ", "app_loc", "app_lockx", "", "plugin:event|emit"}) {
    Reply r = h.call(name);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, "Command " + std::string(name) + " not found");
  }
}

TEST(Dispatcher, MalformedCallRejectedAsSuchWhileBusyAndLocked) {
  Harness h;
  h.application().dispatcher().set_handler("client_get", gated_echo());
  auto guard = h.state().begin_operation();
  ASSERT_TRUE(guard.ok());
  Reply missing = h.call("client_get", ojson::object());
  EXPECT_EQ(missing.value, "invalid args `id` for command `client_get`: command client_get missing required key id");
  // Busy wins over locked.
  EXPECT_EQ(error_code(h.call("client_get", {{"id", "x"}})), "OPERATION_BUSY");
  guard.value().release();
  EXPECT_EQ(error_code(h.call("client_get", {{"id", "x"}})), "APP_LOCKED");
  ASSERT_TRUE(start_session(h.state(), some_key()).ok());
  Reply ok = h.call("client_get", {{"id", "x"}});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, "x");
}

TEST(Dispatcher, LockAndTrayAndPrintAnswerWhileTheGateIsHeld) {
  Harness h;
  ASSERT_TRUE(start_session(h.state(), some_key()).ok());
  auto guard = h.state().begin_operation();
  ASSERT_TRUE(guard.ok());
  EXPECT_TRUE(h.call("app_print").ok);
  EXPECT_EQ(h.call("settings_tray_available").value, false);
  h.application().tray().available = true;
  EXPECT_EQ(h.call("settings_tray_available").value, true);
  Reply lock = h.call("app_lock");
  EXPECT_TRUE(lock.ok);
  EXPECT_TRUE(lock.value.is_null());
  EXPECT_FALSE(h.state().is_unlocked());
  EXPECT_TRUE(h.call("app_print").ok);  // locked too
  auto log = h.shell().take_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["kind"], "print");
  h.shell().fail_next("print");
  EXPECT_EQ(error_code(h.call("app_print")), "OPERATION_FAILED");
}

TEST(Dispatcher, LockDuringAnAsyncDialogMakesTheTaskAnswerLocked) {
  Harness h;
  h.application().dispatcher().set_handler("backup_create", async_with_dialog());
  ASSERT_TRUE(start_session(h.state(), some_key()).ok());
  h.shell().hold_next_dialog();
  h.shell().queue_dialog({DialogAnswer::Kind::Chosen, {"/tmp/out"}});
  auto pending = h.call_async("backup_create", ojson::object());
  h.shell().wait_for_open_dialog();
  // While the dialog is open the gate is free, and a lock goes through.
  EXPECT_TRUE(h.call("app_lock").ok);
  ASSERT_TRUE(start_session(h.state(), some_key()).ok());  // even a new session does not revive it
  h.shell().release_dialog();
  EXPECT_EQ(error_code(pending->get_future().get()), "APP_LOCKED");

  // Undisturbed, the same task delivers its result; a cancelled dialog is OPERATION_CANCELLED.
  h.shell().queue_dialog({DialogAnswer::Kind::Chosen, {"/tmp/out"}});
  EXPECT_EQ(h.call("backup_create").value, "/tmp/out");
  EXPECT_EQ(error_code(h.call("backup_create")), "OPERATION_CANCELLED");
  // An async task held at its dialog does not block app_lock, and a gated command meets
  // OPERATION_BUSY only while the task really holds the gate.
  ASSERT_TRUE(lock_vault(h.state()).ok());
  EXPECT_EQ(error_code(h.call("backup_create")), "APP_LOCKED");
}

TEST(Dispatcher, SynchronousCommandsRunOneAfterAnother) {
  Harness h;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  h.application().dispatcher().set_handler(
      "client_list", commands::row("client_list", Route::Sync, commands::frames::kGated, commands::no_args,
                                   [&](commands::Context& ctx) {
                                     if (running.fetch_add(1) != 0) overlapped = true;
                                     // Kept busy on purpose: a second command run beside
                                     // this one would find `running` raised.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                     running.fetch_sub(1);
                                     return Reply::success(ctx.call.args["n"]);
                                   })
                         .handler);
  // The page fires its queries together; none may meet OPERATION_BUSY from another.
  std::vector<std::shared_ptr<std::promise<Reply>>> pending;
  for (int i = 0; i < 20; ++i) pending.push_back(h.call_async("client_list", {{"n", i}}));
  for (int i = 0; i < 20; ++i) {
    Reply r = pending[static_cast<std::size_t>(i)]->get_future().get();
    EXPECT_TRUE(r.ok) << r.value.dump();
    EXPECT_EQ(r.value, i);  // answered in arrival order
  }
  EXPECT_FALSE(overlapped);
}

// A call must be taken in its turn whatever state it finds the command thread in
// (just done with the last answer, asleep after a pause, or still inside the
// last call's answer, which sends it), its answer must reach a caller that is
// still watching for it or has gone to sleep, and the thread stops with the
// dispatcher only after running what was queued.
TEST(Dispatcher, CallsAreTakenInTurnWhetherTheCommandThreadIsAwakeOrAsleep) {
  Harness h;
  std::mutex seen_mutex;
  std::vector<int> seen;
  h.application().dispatcher().set_handler(
      "client_list", commands::row("client_list", Route::Sync, commands::frames::kGated, commands::no_args,
                                   [&](commands::Context& ctx) {
                                     const int n = ctx.call.args["n"].get<int>();
                                     // Longer than a caller watches for its answer before it sleeps.
                                     if (n >= 205 && n < 210) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                     std::lock_guard lock(seen_mutex);
                                     seen.push_back(n);
                                     return Reply::success(n);
                                   })
                         .handler);
  auto call = [&](int n) {
    Call c;
    c.cmd = "client_list";
    c.args = {{"n", n}};
    return h.application().dispatcher().call_and_wait(std::move(c)).value;
  };
  // One after another as fast as the answers come.
  for (int n = 0; n < 200; ++n) ASSERT_EQ(call(n), n);
  // A pause before each: the thread has gone to sleep and must be woken.
  for (int n = 200; n < 205; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(call(n), n);
  }
  // Slow calls: the caller has gone to sleep by the time its answer comes.
  for (int n = 205; n < 210; ++n) ASSERT_EQ(call(n), n);
  // Each call sent from the previous one's answer, on the command thread itself,
  // before its job has ended; the last one's answer is awaited here.
  std::promise<void> chain_done;
  std::function<void(int)> send = [&](int n) {
    Call c;
    c.cmd = "client_list";
    c.args = {{"n", n}};
    h.application().dispatcher().submit(std::move(c), [&, n](Reply r) {
      EXPECT_EQ(r.value, n);
      if (n + 1 < 230) {
        send(n + 1);
      } else {
        chain_done.set_value();
      }
    });
  };
  send(210);
  chain_done.get_future().get();
  // Sent at once and left queued: shutting the dispatcher down runs every one first.
  std::atomic<int> answered{0};
  for (int n = 230; n < 260; ++n) {
    Call c;
    c.cmd = "client_list";
    c.args = {{"n", n}};
    h.application().dispatcher().submit(std::move(c), [&](Reply) { answered.fetch_add(1); });
  }
  h.application().dispatcher().shutdown();
  EXPECT_EQ(answered.load(), 30);
  std::vector<int> expected(260);
  for (int n = 0; n < 260; ++n) expected[static_cast<std::size_t>(n)] = n;
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen, expected);  // every call run once, in arrival order
}

TEST(Dispatcher, StressEveryCallAnsweredExactlyOnce) {
  Harness h;
  ASSERT_TRUE(start_session(h.state(), some_key()).ok());
  h.application().dispatcher().set_handler("client_get", gated_echo());
  h.application().dispatcher().set_handler(
      "backup_create", commands::row("backup_create", Route::Async, commands::frames::kGated, commands::no_args,
                                     [](commands::Context&) { return Reply::success(); })
                           .handler);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::atomic<int>> answers(kThreads * kPerThread);
  std::mutex finished_mutex;
  std::condition_variable all_finished;
  int finished = 0;
  auto finish = [&](int n) {
    answers[static_cast<std::size_t>(n)].fetch_add(1);
    std::lock_guard<std::mutex> lock(finished_mutex);
    if (++finished == kThreads * kPerThread) all_finished.notify_all();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      static const char* kNames[] = {"client_get", "app_lock", "settings_tray_available", "backup_create",
                                     "app_print", "client_get", "no_such_command"};
      for (int i = 0; i < kPerThread; ++i) {
        const int n = t * kPerThread + i;
        Call c;
        c.cmd = kNames[n % 7];
        c.args = (n % 11 == 0) ? ojson::object() : ojson{{"id", std::to_string(n)}};
        bool taken = h.application().dispatcher().dispatch(std::move(c), [&, n](Reply) { finish(n); });
        if (!taken) finish(n);
      }
    });
  }
  for (auto& t : threads) t.join();
  {
    std::unique_lock<std::mutex> lock(finished_mutex);
    all_finished.wait_for(lock, std::chrono::seconds(60), [&] { return finished == kThreads * kPerThread; });
  }
  for (std::size_t i = 0; i < answers.size(); ++i) ASSERT_EQ(answers[i].load(), 1) << "call " << i;
}

}  // namespace
}  // namespace tavrilo
