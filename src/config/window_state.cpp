/*
 * Converts window states to and from JSON and keeps that text in a file. Writing builds the whole
 * text first and then replaces the file; reading parses leniently, checks each entry on its own
 * and passes over unusable ones, so one bad window does not cost the others theirs. The functions
 * share no state, and callers supply the path.
 */
#include "config/window_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/file_system.h"

namespace tavrilo::config {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// Far larger than any screen; a value beyond it is a damaged file, not a window.
constexpr int kMaxExtent = 100000;

std::optional<int> int_member(const ojson& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return std::nullopt;
  auto v = it->get<long long>();
  // The range is tested while the value is still a long long: 5000000000 would not fit an int.
  // 100000 passes, 100001 counts as absent.
  if (v < -kMaxExtent || v > kMaxExtent) return std::nullopt;
  return static_cast<int>(v);
}

bool bool_member(const ojson& o, const char* key, bool fallback) {
  auto it = o.find(key);
  return (it != o.end() && it->is_boolean()) ? it->get<bool>() : fallback;
}


}  // namespace

std::string window_states_to_json(const WindowStates& states) {
  ojson root = ojson::object();
  for (const auto& [label, s] : states) {
    ojson w = {{"width", s.width}, {"height", s.height}};
    // A position is written as a pair or not at all, the same rule the reader applies.
    if (s.x && s.y) {
      w["x"] = *s.x;
      w["y"] = *s.y;
    }
    w["maximized"] = s.maximized;
    w["fullscreen"] = s.fullscreen;
    w["decorated"] = s.decorated;
    root[label] = std::move(w);
  }
  // With the replace handler, invalid UTF-8 in a label becomes the replacement character; the
  // default handler would throw.
  return root.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n";
}

WindowStates window_states_from_json(std::string_view text) {
  WindowStates out;
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // ends in the empty result.
  ojson root = ojson::parse(text, nullptr, false);
  if (!root.is_object()) return out;
  for (const auto& [label, w] : root.items()) {
    if (!w.is_object()) continue;
    auto width = int_member(w, "width");
    auto height = int_member(w, "height");
    // int_member lets negatives through because x and y may be negative, so sizes need their own
    // test above zero.
    if (!width || !height || *width <= 0 || *height <= 0) continue;
    WindowState s;
    s.width = *width;
    s.height = *height;
    auto x = int_member(w, "x");
    auto y = int_member(w, "y");
    if (x && y) {
      s.x = x;
      s.y = y;
    }
    s.maximized = bool_member(w, "maximized", false);
    s.fullscreen = bool_member(w, "fullscreen", false);
    s.decorated = bool_member(w, "decorated", true);
    out[label] = s;
  }
  return out;
}

WindowStates read_window_states(const fs::path& file) {
  // A damaged or oversized file gives the defaults, as a missing one does.
  auto text = files::read_file(file, 1 << 20);
  if (!text.ok()) return {};
  return window_states_from_json(*text);
}

Status write_window_states(const fs::path& file, const WindowStates& states) {
  const std::string data = window_states_to_json(states);
  // The suffix is added to a copy of the path, which puts the temporary in the same folder, where
  // a rename can replace the target in one step.
  return files::replace_file_whole(file, fs::path(file).concat(".tmp"), data);
}

}  // namespace tavrilo::config
