// A back end in a temporary application folder, driven through the dispatcher the
// way the page drives it: command name plus JSON arguments.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "app/application.h"
#include "dispatch/call.h"
#include "shell/scripted_shell.h"

namespace tavrilo::testing {

// A native file dialog's answer that picks one path.
inline DialogAnswer chosen(const std::filesystem::path& p) { return {DialogAnswer::Kind::Chosen, {p}}; }

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class Harness {
 public:
  Harness();
  ~Harness();

  // Calls a command and waits for its answer. An unknown name gives the shell's
  // rejection text, as the page would see it. An answer written as JSON text
  // comes back parsed into `value`, as the page reads it.
  Reply call(const std::string& cmd, const nlohmann::ordered_json& args = nlohmann::ordered_json::object());
  // Calls a command and gives its answer's wire text, exactly as the page receives it.
  WireReply call_wire(const std::string& cmd, const nlohmann::ordered_json& args = nlohmann::ordered_json::object());
  // Starts a call without waiting; the answer lands in the returned future.
  std::shared_ptr<std::promise<Reply>> call_async(const std::string& cmd, const nlohmann::ordered_json& args);

  // Quits and starts a fresh back end on the same folder.
  void restart();

  Application& application() { return *app_; }
  AppState& state() { return app_->state(); }
  ScriptedShell& shell() { return *shell_; }
  const std::filesystem::path& app_dir() const { return dir_.path(); }
  std::filesystem::path data_dir() const { return dir_.path() / "TavriloVandi"; }

 private:
  void start();

  TempDir dir_;
  std::unique_ptr<ScriptedShell> shell_;
  std::unique_ptr<Application> app_;
};

// The code of an ErrorBody rejection, or "" when the reply is something else.
std::string error_code(const Reply& reply);

}  // namespace tavrilo::testing
