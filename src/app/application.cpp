#include "app/application.h"

#include "backup/restore.h"
#include "commands/registry.h"
#include "config/data_dir.h"
#include "services/export_service.h"
#include "tray/tray.h"

namespace tavrilo {

Application::Application(std::optional<std::filesystem::path> app_dir, Shell& shell)
    : state_(std::make_unique<AppState>()), tray_(std::make_unique<TrayState>()) {
  app_.app_dir = std::move(app_dir);
  app_.shell = &shell;
  app_.state = state_.get();
  app_.tray = tray_.get();
  dispatcher_ = std::make_unique<Dispatcher>(app_, commands::command_table());
}

Application::~Application() { shut_down(); }

Status Application::setup() {
  QX_ASSIGN(std::filesystem::path data_dir, ensure_data_dir(app_));
  tighten_data_folder_modes(data_dir);
  // Staging folders and backup temporaries that a crash left hold plaintext
  // copies of the documents; nothing else would ever remove them.
  backup::sweep_leftovers(data_dir);
  QX_ASSIGN(logging::LogGuard log_guard, logging::init_logging(data_dir));
  log_guard_.emplace(std::move(log_guard));
  logging::install_command_failed_logging();
  // An export that a crash interrupted left its records in the clear in the
  // folder the user picked; its note in the data folder says where.
  exports::remove_interrupted_exports(data_dir);
  build_tray(app_);  // never fails start-up
  return {};
}

void Application::shut_down() {
  if (shut_down_) return;
  shut_down_ = true;
  state_->quitting.store(true);
  dispatcher_->shutdown();
}

}  // namespace tavrilo
