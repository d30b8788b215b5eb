// The back end assembled: shared state, tray flags, the dispatcher and the set-up
// of the data folder and logging. The GTK program and the command runner both
// run exactly this, each with its own Shell.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "base/app.h"
#include "base/result.h"
#include "dispatch/dispatcher.h"
#include "logging/logging.h"
#include "state/app_state.h"

namespace tavrilo {

class Shell;

class Application {
 public:
  Application(std::optional<std::filesystem::path> app_dir, Shell& shell);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The set-up hook: the data folder, logging, the tray. An error stops start-up.
  Status setup();

  // Sets `quitting` (the gate refuses everything from now on), finishes queued
  // commands and stops the command threads.
  void shut_down();

  const App& app() const { return app_; }
  AppState& state() { return *state_; }
  TrayState& tray() { return *tray_; }
  Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TrayState> tray_;
  App app_;
  // Lives as long as the application, so the last commands' events are written.
  std::optional<logging::LogGuard> log_guard_;
  std::unique_ptr<Dispatcher> dispatcher_;
  bool shut_down_ = false;
};

}  // namespace tavrilo
