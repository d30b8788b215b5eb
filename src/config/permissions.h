// The shell's own commands the page may call ("plugin:<plugin>|<command>"), and
// from where. The application's commands are not governed by this set: they go
// to the dispatcher, whose handlers guard themselves.
//
// One table (`plugin_commands`) names each plugin command with its handler; the
// grants of the permission set and the shell's dispatch both come from it, so a
// command is granted exactly when the shell answers it.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <span>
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

// The main window as the window commands read it: sizes and position in logical
// pixels (the commands answer them in device pixels, times the scale).
struct WindowFacts {
  std::string title;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool visible = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool dark_theme = false;
  int scale = 1;
  int inner_width = 0, inner_height = 0;
  int outer_width = 0, outer_height = 0;
  int x = 0, y = 0;
};

// What the plugin commands act on; the shell implements it. Main thread only.
class PluginHost {
 public:
  // Adds a listener of `event` calling the page's callback `handler`; its id.
  virtual long long listen(const std::string& event, long long handler) = 0;
  virtual void unlisten(long long event_id) = 0;
  // False before the main window exists or once it is gone.
  virtual bool has_window() = 0;
  virtual WindowFacts window_facts() = 0;
  virtual void toggle_maximize() = 0;
  virtual void save_window_state() = 0;
  virtual void restore_window_state() = 0;

 protected:
  ~PluginHost() = default;
};

// A plugin command's answer: the value when ok, else the rejection (a text).
struct PluginAnswer {
  bool ok = true;
  nlohmann::ordered_json value;
};

using PluginHandler = PluginAnswer (*)(PluginHost& host, std::string_view key, const nlohmann::json& args);

struct PluginCommand {
  std::string_view key;  // "plugin:<plugin>|<command>"
  PluginHandler handler;
};

// The plugin commands the page may call, each with its handler, in the order of
// their keys: event listen/unlisten, the window-state commands and the window
// queries, each for the window "main" and local pages only. The window commands
// that concern monitors, the cursor or mobile scenes answer that they are not
// supported on this platform.
std::span<const PluginCommand> plugin_commands();

// The set in force, built from `plugin_commands`.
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

// Answers one plugin command from the page: refused with `plugin_refusal_text`
// unless `set` lets it run for the caller and the table has its handler (no
// handler runs then); otherwise its handler's answer.
PluginAnswer run_plugin_command(PluginHost& host, const PermissionSet& set, std::string_view cmd,
                                const nlohmann::json& args, const Caller& caller);

// '*' matches any run of characters, '?' one character.
bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace tavrilo::config
