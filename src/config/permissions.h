// The shell's own commands the page may call ("plugin:<plugin>|<command>"), and
// from where. The application's commands are not governed by this set: they go
// to the dispatcher, whose handlers guard themselves.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavrilo::config {

struct CommandGrant {
  std::vector<std::string> windows;   // wildcard patterns matched against the calling window's label
  std::vector<std::string> webviews;  // wildcard patterns for the calling web view; empty: none asked for
  bool local_only = true;             // the caller must be one of the application's own pages
};

struct PermissionSet {
  std::map<std::string, std::vector<CommandGrant>> allowed;  // ordered byte by byte
  std::map<std::string, std::vector<CommandGrant>> denied;
};

// The set in force: event listen/unlisten, the window queries and the window-state
// commands, each for the window "main" and local pages only.
const PermissionSet& permission_set();

inline constexpr std::string_view kPluginPrefix = "plugin:";

bool is_plugin_command(std::string_view cmd);

// Where a call came from.
struct Caller {
  std::string_view window_label;
  bool local_page = false;  // the page is the application's own (served from its scheme)
};

// True when the set lets this plugin command run for this caller.
bool plugin_command_allowed(const PermissionSet& set, std::string_view cmd, const Caller& caller);

// The rejection a refused plugin command gets; it names the command.
std::string plugin_refusal_text(std::string_view cmd);

// '*' matches any run of characters, '?' one character.
bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace tavrilo::config
