// A desktop shell that plays back queued dialog answers and records what the back
// end asked of it. Used by the tests and by the command runner.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace tavrilo {

class ScriptedShell : public Shell {
 public:
  // The next dialog answers, in order. A dialog with nothing queued is cancelled.
  void queue_dialog(DialogAnswer answer);
  // Makes the next dialog wait until release_dialog() is called (tests of what
  // happens while a dialog is open).
  void hold_next_dialog();
  void release_dialog();
  // Blocks until a dialog is open (held).
  void wait_for_open_dialog();

  // Whether a tray host is there (false at first, like a desktop without one).
  void set_tray_host(bool connected);

  // Lets the next open/reveal/print/event/tray/hide/post request fail.
  void fail_next(const std::string& kind);

  // What the back end asked for since the last call, as JSON objects with a "kind".
  nlohmann::ordered_json take_log();

  DialogAnswer save_file_dialog(const FileDialogOptions& options) override;
  DialogAnswer open_file_dialog(const FileDialogOptions& options, bool multiple) override;
  DialogAnswer pick_folder_dialog(const FileDialogOptions& options) override;
  Status open_uri(const std::string& uri) override;
  Status open_path(const std::filesystem::path& path) override;
  Status reveal_path(const std::filesystem::path& path) override;
  Status print_window(const std::string& window_label) override;
  void show_message(const std::string& title, const std::string& text) override;
  Status emit_event(const std::string& event, const nlohmann::json& payload) override;
  Status set_tray(const TrayTexts& texts) override;
  bool has_tray() override;
  bool tray_host_connected() override;
  // Runs the task at once on the calling thread.
  bool post_to_main(std::function<void()> task) override;
  void show_main_window() override;
  Status hide_main_window() override;
  void request_exit(int code) override;

  int exit_requested() const;

 private:
  DialogAnswer next_dialog(const char* which, const FileDialogOptions& options);
  void record(nlohmann::ordered_json entry);
  bool take_failure(const std::string& kind);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<DialogAnswer> answers_;
  std::vector<std::string> failures_;
  nlohmann::ordered_json log_ = nlohmann::ordered_json::array();
  bool hold_ = false;
  bool holding_ = false;
  int exit_code_ = -1;
  bool tray_built_ = false;
  bool tray_host_ = false;
};

}  // namespace tavrilo
