// The saved state of the application's windows, kept in ".window-state.json" in
// the application folder (beside the data folder). Size, position, maximized,
// full-screen and decorations survive a restart; visibility does not.
//
//   {"main": {"width": 1100, "height": 720, "x": 80, "y": 40,
//             "maximized": false, "fullscreen": false, "decorated": true}}
//
// x and y are absent where the display server does not tell a window's position.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/result.h"

namespace tavrilo::config {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;  // by window label

// Reads the file. A missing, unreadable or malformed file gives no states, and an
// entry with an unusable size is dropped: the window then opens at its defaults.
WindowStates read_window_states(const std::filesystem::path& file);

// Replaces the file crash-safely (temporary beside it, flushed, renamed), mode 0600.
Status write_window_states(const std::filesystem::path& file, const WindowStates& states);

std::string window_states_to_json(const WindowStates& states);
WindowStates window_states_from_json(std::string_view text);

}  // namespace tavrilo::config
