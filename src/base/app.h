// The application handle every command receives: where the application folder
// is, the desktop shell, and the two shared state objects.
#pragma once

#include <filesystem>
#include <optional>

namespace tavrilo {

class AppState;
class Shell;
struct TrayState;

struct App {
  // The application folder ($XDG_DATA_HOME/com.tavrilo.vandi); empty when it
  // could not be determined.
  std::optional<std::filesystem::path> app_dir;
  Shell* shell = nullptr;
  AppState* state = nullptr;
  TrayState* tray = nullptr;  // null when none is registered
};

}  // namespace tavrilo
