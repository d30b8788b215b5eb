/*
 * Answers the page's plugin commands: a static table pairs each key with a handler, and a
 * permission set derived from that table decides who may run it. A call enters through
 * run_plugin_command, which finds the row, checks the caller against the set and only then hands
 * the arguments to the handler. Handlers reach the window and the event listeners through
 * PluginHost and report failure as a PluginAnswer with ok false and a text. A new row in the table
 * is granted to the main window's local pages with no further step.
 */
#include "config/permissions.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>

#include "config/app_config.h"
#include "config/window_state.h"

namespace tavrilo::config {

namespace {

using ojson = nlohmann::ordered_json;

PluginAnswer plugin_refuse(std::string text) { return {false, ojson(std::move(text))}; }

// The order of the tests matters: indexing a const JSON object by a key it lacks is undefined, so
// contains comes before each lookup. A handler written as 3.0 is refused, since it is a
// floating-point number and not an integer. On success the value is the listener's id, which the
// page passes back as eventId to unlisten.
PluginAnswer plugin_listen(PluginHost& host, std::string_view, const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("event") || !args["event"].is_string() || !args.contains("handler") ||
      !args["handler"].is_number_integer())
    return plugin_refuse("invalid args for command listen: expected {event, target, handler}");
  return {true, host.listen(args["event"].get<std::string>(), args["handler"].get<long long>())};
}

PluginAnswer plugin_unlisten(PluginHost& host, std::string_view, const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("eventId") || !args["eventId"].is_number_integer())
    return plugin_refuse("invalid args for command unlisten: expected {event, eventId}");
  host.unlisten(args["eventId"].get<long long>());
  return {true, nullptr};
}

// The window and window-state commands: refused while there is no window.
using PluginWindowReader = ojson (*)(const WindowFacts&);
using PluginWindowAction = void (*)(PluginHost&);

// Read is a template argument, so each table row gets a plain function of the PluginHandler type
// without any captured state. The unary plus in the rows turns a lambda into the function pointer
// needed here. The window is checked before window_facts is called, and the facts are fetched
// afresh for each call.
template <PluginWindowReader Read>
PluginAnswer plugin_window_fact(PluginHost& host, std::string_view, const nlohmann::json&) {
  if (!host.has_window()) return plugin_refuse("window not found");
  return {true, Read(host.window_facts())};
}

// The counterpart for commands that act and return nothing: the page gets null as the value once
// Act has returned. A failure inside Act has no way to show in the answer, as its type returns
// void.
template <PluginWindowAction Act>
PluginAnswer plugin_window_action(PluginHost& host, std::string_view, const nlohmann::json&) {
  if (!host.has_window()) return plugin_refuse("window not found");
  Act(host);
  return {true, nullptr};
}

// Answers the bare file name, without the folder it is kept in.
PluginAnswer plugin_window_state_file(PluginHost& host, std::string_view, const nlohmann::json&) {
  if (!host.has_window()) return plugin_refuse("window not found");
  return {true, kWindowStateFileName};
}

// Granted, but meaningless on this desktop (monitors, cursor, mobile scenes).
PluginAnswer plugin_unsupported(PluginHost& host, std::string_view key, const nlohmann::json&) {
  if (!host.has_window()) return plugin_refuse("window not found");
  return plugin_refuse(std::string(key) + " is not supported on this platform");
}

// Turns logical pixels into device pixels: 1100 by 720 at scale 2 answers width 2200 and height
// 1440.
ojson plugin_size(int width, int height, int scale) { return ojson{{"width", width * scale}, {"height", height * scale}}; }

// In the byte order of the keys ("window-state" before "window|"): the set's order.
constexpr std::array kPluginCommands = std::to_array<PluginCommand>({
    {"plugin:event|listen", plugin_listen},
    {"plugin:event|unlisten", plugin_unlisten},
    {"plugin:window-state|filename", plugin_window_state_file},
    {"plugin:window-state|restore_state", plugin_window_action<+[](PluginHost& h) { h.restore_window_state(); }>},
    {"plugin:window-state|save_window_state", plugin_window_action<+[](PluginHost& h) { h.save_window_state(); }>},
    {"plugin:window|activity_name", plugin_unsupported},
    {"plugin:window|available_monitors", plugin_unsupported},
    {"plugin:window|current_monitor", plugin_unsupported},
    {"plugin:window|cursor_position", plugin_unsupported},
    {"plugin:window|get_all_windows",
     plugin_window_fact<+[](const WindowFacts&) { return ojson::array({std::string(kMainWindow.label)}); }>},
    {"plugin:window|inner_position",
     plugin_window_fact<+[](const WindowFacts& w) { return ojson{{"x", w.x * w.scale}, {"y", w.y * w.scale}}; }>},
    {"plugin:window|inner_size",
     plugin_window_fact<+[](const WindowFacts& w) { return plugin_size(w.inner_width, w.inner_height, w.scale); }>},
    {"plugin:window|internal_toggle_maximize", plugin_window_action<+[](PluginHost& h) { h.toggle_maximize(); }>},
    {"plugin:window|is_always_on_top", plugin_window_fact<+[](const WindowFacts&) { return ojson(false); }>},
    {"plugin:window|is_closable", plugin_window_fact<+[](const WindowFacts&) { return ojson(true); }>},
    {"plugin:window|is_decorated", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.decorated); }>},
    {"plugin:window|is_enabled", plugin_window_fact<+[](const WindowFacts&) { return ojson(true); }>},
    {"plugin:window|is_focused", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.focused); }>},
    {"plugin:window|is_fullscreen", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.fullscreen); }>},
    {"plugin:window|is_maximizable", plugin_window_fact<+[](const WindowFacts&) { return ojson(true); }>},
    {"plugin:window|is_maximized", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.maximized); }>},
    {"plugin:window|is_minimizable", plugin_window_fact<+[](const WindowFacts&) { return ojson(true); }>},
    {"plugin:window|is_minimized", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.minimized); }>},
    {"plugin:window|is_resizable", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.resizable); }>},
    {"plugin:window|is_visible", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.visible); }>},
    {"plugin:window|monitor_from_point", plugin_unsupported},
    {"plugin:window|outer_position",
     plugin_window_fact<+[](const WindowFacts& w) { return ojson{{"x", w.x * w.scale}, {"y", w.y * w.scale}}; }>},
    {"plugin:window|outer_size",
     plugin_window_fact<+[](const WindowFacts& w) { return plugin_size(w.outer_width, w.outer_height, w.scale); }>},
    {"plugin:window|primary_monitor", plugin_unsupported},
    {"plugin:window|scale_factor",
     plugin_window_fact<+[](const WindowFacts& w) { return ojson(static_cast<double>(w.scale)); }>},
    {"plugin:window|scene_identifier", plugin_unsupported},
    {"plugin:window|theme", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.dark_theme ? "dark" : "light"); }>},
    {"plugin:window|title", plugin_window_fact<+[](const WindowFacts& w) { return ojson(w.title); }>},
});

// Gives each key in the table its own copy of one grant, for the main window's label and local
// pages. The denied map stays empty, so in this set a command is refused only for want of a
// matching grant.
PermissionSet build_permission_set() {
  const CommandGrant grant{{std::string(kMainWindow.label)}, {}, true};
  PermissionSet set;
  for (const PluginCommand& c : kPluginCommands) set.allowed[std::string(c.key)].push_back(grant);
  return set;
}

// A grant with an empty windows list matches no caller, because any_of over nothing is false. One
// matching pattern is enough, but a local-only grant fails for a foreign page whatever its label.
bool grant_matches(const CommandGrant& g, const Caller& caller) {
  if (g.local_only && !caller.local_page) return false;
  return std::any_of(g.windows.begin(), g.windows.end(),
                     [&](const std::string& p) { return wildcard_match(p, caller.window_label); });
}

}  // namespace

std::span<const PluginCommand> plugin_commands() { return kPluginCommands; }

const PermissionSet& permission_set() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // and later calls cost nothing.
  static const PermissionSet kSet = build_permission_set();
  return kSet;
}

// substr shortens its count to the text's length, so a command shorter than the prefix compares
// unequal and does not throw.
bool is_plugin_command(std::string_view cmd) { return cmd.substr(0, kPluginPrefix.size()) == kPluginPrefix; }

// Denials are looked up before grants, so a matching denial wins even where a grant matches too.
// Command keys are compared exactly; wildcards apply to window labels only. A command with no
// entry in the allowed map is refused.
bool plugin_command_allowed(const PermissionSet& set, std::string_view cmd, const Caller& caller) {
  if (!is_plugin_command(cmd)) return false;
  // "plugin:" then the plugin's name up to the first '|', then the command's.
  std::string_view rest = cmd.substr(kPluginPrefix.size());
  std::size_t bar = rest.find('|');
  // Both names must be non-empty: "plugin:|title" has the bar at 0, and "plugin:window|" leaves
  // "window|", where bar 6 plus 1 equals the size 7.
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

PluginAnswer run_plugin_command(PluginHost& host, const PermissionSet& set, std::string_view cmd,
                                const nlohmann::json& args, const Caller& caller) {
  const auto row = std::find_if(kPluginCommands.begin(), kPluginCommands.end(),
                                [cmd](const PluginCommand& c) { return c.key == cmd; });
  // An unknown command and one that is not granted get the same text, so the page cannot tell them
  // apart. Testing the row as well keeps a set that grants a key outside the table from reaching
  // the end iterator below.
  if (row == kPluginCommands.end() || !plugin_command_allowed(set, cmd, caller))
    return plugin_refuse(plugin_refusal_text(cmd));
  // The handler gets the table's key, which lives as long as the program, and not the view the
  // caller passed.
  return row->handler(host, row->key, args);
}

// The views are copied because fnmatch needs terminated strings. The whole text must match:
// "main*" accepts "main-2", while "main" accepts only itself. Without FNM_PATHNAME a '*' also runs
// across '/', and square brackets still form a character set.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  // The system's glob; a backslash is an ordinary character, as in window labels.
  return ::fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), FNM_NOESCAPE) == 0;
}

}  // namespace tavrilo::config
