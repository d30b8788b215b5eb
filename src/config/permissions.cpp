#include "config/permissions.h"

#include <fnmatch.h>

#include <algorithm>

namespace tavrilo::config {

namespace {

PermissionSet build_permission_set() {
  static constexpr std::string_view kWindowCommands[] = {
      "activity_name",  "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size",         "internal_toggle_maximize",           "is_always_on_top",
      "is_closable",    "is_decorated",       "is_enabled",      "is_focused",      "is_fullscreen",
      "is_maximizable", "is_maximized",       "is_minimizable",  "is_minimized",    "is_resizable",
      "is_visible",     "monitor_from_point", "outer_position",  "outer_size",      "primary_monitor",
      "scale_factor",   "scene_identifier",   "theme",           "title"};
  static constexpr std::string_view kWindowStateCommands[] = {"filename", "restore_state", "save_window_state"};

  const CommandGrant grant{{"main"}, {}, true};
  PermissionSet set;
  auto allow = [&](std::string_view plugin, std::string_view command) {
    set.allowed[std::string(kPluginPrefix) + std::string(plugin) + "|" + std::string(command)].push_back(grant);
  };
  allow("event", "listen");
  allow("event", "unlisten");
  for (auto c : kWindowCommands) allow("window", c);
  for (auto c : kWindowStateCommands) allow("window-state", c);
  return set;
}

bool grant_matches(const CommandGrant& g, const Caller& caller) {
  if (g.local_only && !caller.local_page) return false;
  return std::any_of(g.windows.begin(), g.windows.end(),
                     [&](const std::string& p) { return wildcard_match(p, caller.window_label); });
}

}  // namespace

const PermissionSet& permission_set() {
  static const PermissionSet kSet = build_permission_set();
  return kSet;
}

bool is_plugin_command(std::string_view cmd) { return cmd.substr(0, kPluginPrefix.size()) == kPluginPrefix; }

bool plugin_command_allowed(const PermissionSet& set, std::string_view cmd, const Caller& caller) {
  if (!is_plugin_command(cmd)) return false;
  // "plugin:" then the plugin's name up to the first '|', then the command's.
  std::string_view rest = cmd.substr(kPluginPrefix.size());
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return false;
  const std::string key(cmd);
  if (auto d = set.denied.find(key); d != set.denied.end()) {
    for (const auto& g : d->second)
      if (grant_matches(g, caller)) return false;
  }
  auto it = set.allowed.find(key);
  if (it == set.allowed.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const CommandGrant& g) { return grant_matches(g, caller); });
}

std::string plugin_refusal_text(std::string_view cmd) {
  return std::string(cmd) + " not allowed: the command is not granted to this window and page";
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
  // The system's glob; a backslash is an ordinary character, as in window labels.
  return ::fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), FNM_NOESCAPE) == 0;
}

}  // namespace tavrilo::config
