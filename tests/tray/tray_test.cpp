// The close decision, the tray menu and the tray's texts, against the scripted shell.
#include "tray/tray.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "logging/logging.h"
#include "state/session.h"
#include "support/harness.h"
#include "tray/tray_text.h"

namespace tavrilo {
namespace {

using testing::Harness;
using ojson = nlohmann::ordered_json;

// Expected refusal whenever the gate is taken or closed while the tray speaks Arabic. Both the
// close and the lock tests compare against it, so the wording must stay identical to the tray's
// own text.
const char* const kBusyAr = "هناك عملية قيد التنفيذ. انتظر حتى تنتهي ثم أعد المحاولة.";

// Reduces the shell's log to its ordered kinds. A window entry also carries its action, so kind
// "window" with action "hide" becomes "window:hide". Tests compare the whole vector, which means
// an extra, missing or reordered shell call fails them.
std::vector<std::string> kinds(const ojson& log) {
  std::vector<std::string> out;
  for (const auto& e : log) {
    std::string k = e["kind"];
    if (k == "window") k += ":" + e["action"].get<std::string>();
    out.push_back(k);
  }
  return out;
}

// Holds the gate on another thread, as a running command would.
class BusyCommand {
 public:
  // Returns only after the thread has called begin_operation, so the caller's next step is sure to
  // meet a taken gate. The result is not checked: when quitting has already closed the gate, the
  // thread still parks and the destructor still works.
  explicit BusyCommand(AppState& state) {
    std::promise<void> held;
    thread_ = std::thread([this, &state, &held] {
      auto guard = state.begin_operation();
      held.set_value();
      std::unique_lock lock(mutex_);
      // The predicate covers both a done_ set before the wait starts and a spurious wakeup.
      cv_.wait(lock, [this] { return done_; });
    });
    held.get_future().wait();
  }
  // Joining matters as much as signalling: the guard is released when the lambda ends, so once
  // this destructor returns the gate is no longer held by this object.
  ~BusyCommand() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  // Started in the constructor body, not an initializer. It is declared first, so starting it
  // during member initialization would let the lambda use mutex_, cv_ and done_ before they exist.
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

// A failed ASSERT here leaves only this helper; the calling test carries on. The macro also
// requires the function to return void.
void unlock(Harness& h) {
  std::array<std::uint8_t, 32> raw{};
  raw.fill(0x42);
  ASSERT_TRUE(start_session(h.state(), DataKey(raw)).ok());
}

// Unlocked, with a tray host and the setting to keep running in the tray: a
// close hides the window.
const App& ready_to_hide(Harness& h) {
  // The App is const, but its tray state is reached through a pointer, so the flags can still be
  // set. The reference belongs to the harness and must not outlive it.
  const App& app = h.application().app();
  unlock(h);
  app.tray->available = true;
  app.tray->hide_to_tray = true;
  return app;
}

TEST(CloseOrHideToTray, DecisionTable) {
  enum class Outcome { Quit, Hide, Busy };
  // Each number encodes one row of five flags. For example 13 = 8 + 4 + 1 means busy, hide_to_tray
  // and force, with available and quitting off. Every row gets a fresh Harness because quitting
  // would otherwise carry over into the next one.
  for (int bits = 0; bits < 32; ++bits) {
    const bool force = bits & 1, available = bits & 2, hide_to_tray = bits & 4, busy = bits & 8, quitting = bits & 16;
    Harness h;
    const App& app = h.application().app();
    unlock(h);
    app.tray->available = available;
    app.tray->hide_to_tray = hide_to_tray;
    app.state->quitting = quitting;
    // Order decides: a busy or closed gate beats even force. Bits 6 (available, hide_to_tray)
    // expect Hide, 7 adds force and expects Quit, and 14 adds busy to 6 and expects Busy.
    Outcome expected = (busy || quitting)                     ? Outcome::Busy
                       : (force || !available || !hide_to_tray) ? Outcome::Quit
                                                               : Outcome::Hide;
    {
      // The optional starts the thread only in busy rows. The enclosing block ends the command
      // before the checks, since the last one expects the gate to be free again.
      std::optional<BusyCommand> command;
      if (busy) command.emplace(h.state());
      close_or_hide_to_tray(app, force);
    }
    SCOPED_TRACE(::testing::Message() << "force=" << force << " available=" << available
                                      << " hide_to_tray=" << hide_to_tray << " busy=" << busy
                                      << " quitting=" << quitting);
    ojson log = h.shell().take_log();
    switch (expected) {
      case Outcome::Busy:
        EXPECT_EQ(kinds(log), (std::vector<std::string>{"window:show", "message"}));
        EXPECT_EQ(log[1]["title"], "تافريلو");
        EXPECT_EQ(log[1]["text"], kBusyAr);
        // A refused close changes nothing: quitting keeps its earlier value and the session stays
        // open.
        EXPECT_EQ(h.state().quitting.load(), quitting);
        EXPECT_TRUE(h.state().is_unlocked());
        break;
      case Outcome::Quit:
        EXPECT_EQ(kinds(log), std::vector<std::string>{"exit"});
        EXPECT_EQ(log[0]["code"], 0);
        EXPECT_TRUE(h.state().quitting.load());
        EXPECT_TRUE(h.state().is_unlocked());  // quitting does not lock: the key dies with the process
        break;
      case Outcome::Hide:
        // The page is told of the lock before the window disappears.
        EXPECT_EQ(kinds(log), (std::vector<std::string>{"event", "window:hide"}));
        EXPECT_EQ(log[0]["event"], "vault-locked");
        EXPECT_TRUE(log[0]["payload"].is_null());
        EXPECT_FALSE(h.state().quitting.load());
        EXPECT_FALSE(h.state().is_unlocked());
        break;
    }
    // The gate is free again afterwards (unless quitting closed it for good).
    EXPECT_EQ(h.state().begin_operation().ok(), !h.state().quitting.load());
  }
}

TEST(CloseOrHideToTray, FailedEventKeepsTheWindowAndSaysSo) {
  Harness h;
  const App& app = ready_to_hide(h);
  // The scripted failure leaves no "event" entry in the log, so the list below starts with the
  // window being shown.
  h.shell().fail_next("event");
  close_or_hide_to_tray(app, false);
  ojson log = h.shell().take_log();
  EXPECT_EQ(kinds(log), (std::vector<std::string>{"window:show", "message"}));
  EXPECT_EQ(log[1]["text"], "تعذر قفل الخزنة. ستبقى النافذة ظاهرة. حاول القفل مرة أخرى.");
  EXPECT_FALSE(h.state().is_unlocked());  // locked even though the page was not told
  EXPECT_TRUE(h.state().begin_operation().ok());
}

TEST(CloseOrHideToTray, FailedHideLeavesTheVaultLocked) {
  Harness h;
  const App& app = ready_to_hide(h);
  app.tray->english = true;
  h.shell().fail_next("hide");
  close_or_hide_to_tray(app, false);
  ojson log = h.shell().take_log();
  EXPECT_EQ(kinds(log), (std::vector<std::string>{"event", "window:show", "message"}));
  // The message is at index 2 because the lock event had already gone out before hiding failed.
  EXPECT_EQ(log[2]["title"], "Tavrilo");
  EXPECT_EQ(log[2]["text"], "The window could not be hidden. The vault is locked.");
  EXPECT_FALSE(h.state().is_unlocked());
}

TEST(CloseOrHideToTray, ExitRequestsPassOnlyOnceQuitting) {
  Harness h;
  const App& app = h.application().app();
  EXPECT_FALSE(on_exit_requested(app));  // prevented; the forced decision quits
  EXPECT_EQ(kinds(h.shell().take_log()), std::vector<std::string>{"exit"});
  EXPECT_TRUE(on_exit_requested(app));  // now it passes, nothing more is asked
  EXPECT_TRUE(h.shell().take_log().empty());
  // A close after quitting began meets the closed gate.
  on_main_window_close_requested(app);
  // This close is not forced, yet it is refused rather than hidden or quit, as in the quitting
  // rows of the table.
  EXPECT_EQ(kinds(h.shell().take_log()), (std::vector<std::string>{"window:show", "message"}));
}

// The steps share one harness, so their order counts. Quit must come last because it closes the
// gate for good.
TEST(TrayMenu, Items) {
  Harness h;
  const App& app = h.application().app();
  unlock(h);
  on_tray_menu_event(app, kTrayShow);
  EXPECT_EQ(kinds(h.shell().take_log()), std::vector<std::string>{"window:show"});

  // Lock: ends the session, tells the page, does not hide. Again on a locked vault.
  for (int i = 0; i < 2; ++i) {
    on_tray_menu_event(app, kTrayLock);
    ojson log = h.shell().take_log();
    EXPECT_EQ(kinds(log), std::vector<std::string>{"event"});
    EXPECT_EQ(log[0]["event"], "vault-locked");
    EXPECT_FALSE(h.state().is_unlocked());
  }
  {
    BusyCommand command(h.state());
    on_tray_menu_event(app, kTrayLock);
    ojson log = h.shell().take_log();
    EXPECT_EQ(kinds(log), (std::vector<std::string>{"window:show", "message"}));
    EXPECT_EQ(log[1]["text"], kBusyAr);
  }
  // The vault is already locked here; the failure message concerns telling the page.
  h.shell().fail_next("event");
  on_tray_menu_event(app, kTrayLock);
  ojson log = h.shell().take_log();
  ASSERT_EQ(kinds(log), (std::vector<std::string>{"window:show", "message"}));
  EXPECT_EQ(log[1]["text"], "تعذر قفل الخزنة. ستبقى النافذة ظاهرة. حاول القفل مرة أخرى.");

  // An unknown item id is ignored without any shell call.
  on_tray_menu_event(app, "tray-other");
  EXPECT_TRUE(h.shell().take_log().empty());

  // Quit always quits when idle, whatever the settings.
  app.tray->available = true;
  app.tray->hide_to_tray = true;
  on_tray_menu_event(app, kTrayQuit);
  EXPECT_EQ(kinds(h.shell().take_log()), std::vector<std::string>{"exit"});
}

TEST(Tray, AvailableOnlyWhileAHostShowsIt) {
  Harness h;  // the scripted desktop has no tray host at first
  const App& app = h.application().app();
  // Having a tray icon and being available are separate: the icon exists here, but no host
  // displays it yet.
  EXPECT_TRUE(h.shell().has_tray());
  EXPECT_FALSE(app.tray->available.load());
  on_tray_host_changed(app, true);
  EXPECT_TRUE(app.tray->available.load());
  EXPECT_EQ(h.call("settings_tray_available").value, true);
  on_tray_host_changed(app, false);
  EXPECT_FALSE(app.tray->available.load());
  // Losing the host brings the window up, since a hidden one would have no tray icon to return
  // from. Gaining the host logged nothing.
  EXPECT_EQ(kinds(h.shell().take_log()), std::vector<std::string>{"window:show"});
}

TEST(Tray, BuiltInArabicAtStartAndAvailableWithAHost) {
  testing::TempDir dir;
  ScriptedShell shell;
  // The host has to be set before setup runs, which is why this test builds the Application
  // itself.
  shell.set_tray_host(true);
  Application application(dir.path(), shell);
  ASSERT_TRUE(application.setup().ok());
  EXPECT_TRUE(application.tray().available.load());
  ojson log = shell.take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (ojson{{"kind", "tray"}, {"tooltip", "تافريلو"}, {"show", "إظهار"}, {"lock", "قفل الآن"},
                           {"quit", "إنهاء"}}));
}

// How many lines of the data folder's log carry this text.
int log_lines_with(const std::filesystem::path& data_dir, std::string_view text) {
  // Flushed first so that lines still buffered are in the files before they are read.
  logging::flush_log();
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir / "logs")) {
    std::ifstream in(entry.path());
    // Adds 0 or 1 per line, so a line holding the text twice still counts once.
    for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos;
  }
  return count;
}

TEST(Tray, FailingToBuildLeavesItUnavailableAndStartsAnyway) {
  testing::TempDir dir;
  ScriptedShell shell;
  // With a host present, only the failed build can explain the tray being unavailable.
  shell.set_tray_host(true);
  shell.fail_next("tray");
  Application application(dir.path(), shell);
  EXPECT_TRUE(application.setup().ok());
  EXPECT_FALSE(application.tray().available.load());
  EXPECT_FALSE(shell.has_tray());
  EXPECT_EQ(kinds(shell.take_log()), std::vector<std::string>{"window:show"});
  EXPECT_EQ(log_lines_with(dir.path() / "TavriloVandi", "TRAY_UNAVAILABLE"), 1);
}

TEST(Tray, SettingsRelabelOnlyWhenTheLanguageChanges) {
  Harness h;
  const App& app = h.application().app();
  // The tray starts in Arabic, so "en" is a change and rebuilds the menu.
  apply_tray_settings(app, true, "en");
  EXPECT_TRUE(app.tray->hide_to_tray.load());
  EXPECT_TRUE(app.tray->english.load());
  ojson log = h.shell().take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (ojson{{"kind", "tray"}, {"tooltip", "Tavrilo"}, {"show", "Show Tavrilo"}, {"lock", "Lock now"},
                           {"quit", "Quit"}}));
  apply_tray_settings(app, false, "en");  // same language: no rebuild
  EXPECT_FALSE(app.tray->hide_to_tray.load());
  EXPECT_TRUE(h.shell().take_log().empty());
  apply_tray_settings(app, false, "ar");
  log = h.shell().take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["show"], "إظهار");
  apply_tray_settings(app, false, "EN");  // exactly "en" means English
  EXPECT_FALSE(app.tray->english.load());

  // A relabelling that fails, or cannot reach the main thread, leaves no tray.
  app.tray->available = true;
  // The list checked below also proves that the earlier "EN" call rebuilt nothing, because the log
  // was not taken in between.
  h.shell().fail_next("tray");
  apply_tray_settings(app, false, "en");
  EXPECT_FALSE(app.tray->available.load());
  EXPECT_EQ(kinds(h.shell().take_log()), std::vector<std::string>{"window:show"});
  app.tray->available = true;
  h.shell().fail_next("post");
  // This counts as a change only because "en" was stored despite the failed relabelling. Otherwise
  // no post would be attempted and available would stay true.
  apply_tray_settings(app, false, "ar");
  EXPECT_FALSE(app.tray->available.load());
}

// Every defect ends in the same fallback, "Tavrilo": an absent key, a value that is not a string,
// a "tray" that is not an object, unparsable JSON, or no "tray" at all.
TEST(TrayText, FallsBackForMissingKeysAndBrokenTables) {
  EXPECT_EQ(tray_text_in(R"({"tray": {"show": "Zeigen"}})", "show"), "Zeigen");
  EXPECT_EQ(tray_text_in(R"({"tray": {"show": "Zeigen"}})", "quit"), "Tavrilo");
  EXPECT_EQ(tray_text_in(R"({"tray": {"show": 5}})", "show"), "Tavrilo");
  EXPECT_EQ(tray_text_in(R"({"tray": "x"})", "show"), "Tavrilo");
  EXPECT_EQ(tray_text_in("{not json", "show"), "Tavrilo");
  EXPECT_EQ(tray_text_in("{}", "tooltip"), "Tavrilo");
  App none;  // no TrayState: Arabic
  EXPECT_EQ(tray_text(none, "quit"), "إنهاء");
}

}  // namespace
}  // namespace tavrilo
