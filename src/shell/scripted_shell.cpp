#include "shell/scripted_shell.h"

#include <algorithm>

namespace tavrilo {

using ojson = nlohmann::ordered_json;

void ScriptedShell::queue_dialog(DialogAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

void ScriptedShell::hold_next_dialog() {
  std::lock_guard lock(mutex_);
  hold_ = true;
}

void ScriptedShell::release_dialog() {
  {
    std::lock_guard lock(mutex_);
    hold_ = false;
  }
  cv_.notify_all();
}

void ScriptedShell::wait_for_open_dialog() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return holding_; });
}

void ScriptedShell::fail_next(const std::string& kind) {
  std::lock_guard lock(mutex_);
  failures_.push_back(kind);
}

bool ScriptedShell::take_failure(const std::string& kind) {
  std::lock_guard lock(mutex_);
  auto it = std::find(failures_.begin(), failures_.end(), kind);
  if (it == failures_.end()) return false;
  failures_.erase(it);
  return true;
}

ojson ScriptedShell::take_log() {
  std::lock_guard lock(mutex_);
  ojson out = std::move(log_);
  log_ = ojson::array();
  return out;
}

void ScriptedShell::record(ojson entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(entry));
}

DialogAnswer ScriptedShell::next_dialog(const char* which, const FileDialogOptions& options) {
  ojson filters = ojson::array();
  for (const auto& f : options.filters) filters.push_back({{"name", f.name}, {"patterns", f.patterns}});
  ojson entry = {{"kind", "dialog"}, {"dialog", which}, {"title", options.title},
                 {"proposedName", options.proposed_name}, {"filters", filters}};
  std::unique_lock lock(mutex_);
  log_.push_back(std::move(entry));
  if (hold_) {
    holding_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !hold_; });
    holding_ = false;
  }
  if (answers_.empty()) return DialogAnswer{};
  DialogAnswer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

DialogAnswer ScriptedShell::save_file_dialog(const FileDialogOptions& options) { return next_dialog("save", options); }

DialogAnswer ScriptedShell::open_file_dialog(const FileDialogOptions& options, bool multiple) {
  return next_dialog(multiple ? "open-multiple" : "open", options);
}

DialogAnswer ScriptedShell::pick_folder_dialog(const FileDialogOptions& options) {
  return next_dialog("folder", options);
}

Status ScriptedShell::open_uri(const std::string& uri) {
  if (take_failure("open")) return ErrorKind::Operation;
  record({{"kind", "open"}, {"uri", uri}});
  return {};
}

Status ScriptedShell::open_path(const std::filesystem::path& path) {
  if (take_failure("open")) return ErrorKind::Operation;
  record({{"kind", "open"}, {"path", path.string()}});
  return {};
}

Status ScriptedShell::reveal_path(const std::filesystem::path& path) {
  if (take_failure("reveal")) return ErrorKind::Operation;
  record({{"kind", "reveal"}, {"path", path.string()}});
  return {};
}

Status ScriptedShell::print_window(const std::string& window_label) {
  if (take_failure("print")) return ErrorKind::Operation;
  record({{"kind", "print"}, {"window", window_label}});
  return {};
}

void ScriptedShell::show_message(const std::string& title, const std::string& text) {
  record({{"kind", "message"}, {"title", title}, {"text", text}});
}

Status ScriptedShell::emit_event(const std::string& event, const nlohmann::json& payload) {
  if (take_failure("event")) return ErrorKind::Operation;
  record({{"kind", "event"}, {"event", event}, {"payload", ojson::parse(payload.dump())}});
  return {};
}

Status ScriptedShell::set_tray(const TrayTexts& texts) {
  if (take_failure("tray")) return ErrorKind::Operation;
  record({{"kind", "tray"}, {"tooltip", texts.tooltip}, {"show", texts.show}, {"lock", texts.lock},
          {"quit", texts.quit}});
  std::lock_guard lock(mutex_);
  tray_built_ = true;
  return {};
}

bool ScriptedShell::has_tray() {
  std::lock_guard lock(mutex_);
  return tray_built_;
}

void ScriptedShell::set_tray_host(bool connected) {
  std::lock_guard lock(mutex_);
  tray_host_ = connected;
}

bool ScriptedShell::tray_host_connected() {
  std::lock_guard lock(mutex_);
  return tray_host_;
}

bool ScriptedShell::post_to_main(std::function<void()> task) {
  if (take_failure("post")) return false;
  task();
  return true;
}

void ScriptedShell::show_main_window() { record({{"kind", "window"}, {"action", "show"}}); }

Status ScriptedShell::hide_main_window() {
  if (take_failure("hide")) return ErrorKind::Operation;
  record({{"kind", "window"}, {"action", "hide"}});
  return {};
}

void ScriptedShell::request_exit(int code) {
  std::lock_guard lock(mutex_);
  exit_code_ = code;
  log_.push_back({{"kind", "exit"}, {"code", code}});
}

int ScriptedShell::exit_requested() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

}  // namespace tavrilo
