// What the back end asks of the desktop: native dialogs, the opener, printing,
// message boxes, the tray, events to the page and the main window. The GTK
// implementation lives in shell/gtk; tests and the command runner use the
// scripted one.
//
// Every method may be called from any command thread; implementations marshal to
// their own main thread and block the caller only where a method returns an answer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace tavrilo {

struct FileFilter {
  std::string name;                   // e.g. "نص (Text)"
  std::vector<std::string> patterns;  // e.g. {"*.txt"}
};

struct FileDialogOptions {
  std::string title;                  // empty: the platform's default title
  std::string proposed_name;          // save dialogs only
  std::optional<std::filesystem::path> start_folder;
  std::vector<FileFilter> filters;
};

// The answer of a native file dialog.
struct DialogAnswer {
  enum class Kind { Chosen, Cancelled, NotAPath } kind = Kind::Cancelled;
  std::vector<std::filesystem::path> paths;  // one for single choices
};

// The one path a single-choice dialog was answered with: OPERATION_CANCELLED
// when the user cancelled, OPERATION_FAILED for a choice that is no path or not
// exactly one.
inline Result<std::filesystem::path> single_chosen_path(const DialogAnswer& answer) {
  if (answer.kind == DialogAnswer::Kind::Cancelled) return ErrorKind::Cancelled;
  if (answer.kind != DialogAnswer::Kind::Chosen || answer.paths.size() != 1) return ErrorKind::Operation;
  return answer.paths.front();
}

// Tray menu texts, already localised.
struct TrayTexts {
  std::string tooltip;
  std::string show;
  std::string lock;
  std::string quit;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Native file dialogs. They block the calling (worker) thread until answered.
  virtual DialogAnswer save_file_dialog(const FileDialogOptions& options) = 0;
  virtual DialogAnswer open_file_dialog(const FileDialogOptions& options, bool multiple) = 0;
  virtual DialogAnswer pick_folder_dialog(const FileDialogOptions& options) = 0;

  // Opens an http, https, mailto or tel link with the system's default handler.
  virtual Status open_uri(const std::string& uri) = 0;
  // Opens a file with its default application.
  virtual Status open_path(const std::filesystem::path& path) = 0;
  // Shows a file or folder in the file manager.
  virtual Status reveal_path(const std::filesystem::path& path) = 0;
  // Hands a print request for the web view of the given window to the platform.
  virtual Status print_window(const std::string& window_label) = 0;

  // An information message box with one OK button; does not wait for it.
  virtual void show_message(const std::string& title, const std::string& text) = 0;

  // Sends an event to every listener of the page.
  virtual Status emit_event(const std::string& event, const nlohmann::json& payload) = 0;

  // Tray: builds the icon with its menu and tooltip on the first call, relabels
  // it on later ones. Failure: no tray.
  virtual Status set_tray(const TrayTexts& texts) = 0;
  // Whether set_tray has built a tray icon.
  virtual bool has_tray() = 0;
  // Whether a tray host shows the icon right now. Shells whose host comes and goes
  // report changes through on_tray_host_changed (tray/tray.h).
  virtual bool tray_host_connected() = 0;

  // Runs a task on the shell's main thread without waiting for it; false when it
  // cannot be handed over (the loop has ended).
  virtual bool post_to_main(std::function<void()> task) = 0;

  // Main window.
  virtual void show_main_window() = 0;
  virtual Status hide_main_window() = 0;
  // Asks the shell to end the event loop and exit with this code.
  virtual void request_exit(int code) = 0;
};

}  // namespace tavrilo
