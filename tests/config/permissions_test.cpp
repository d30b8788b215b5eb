/*
 * Checks which plugin commands the page in the main window may run, and what each one does once it
 * runs. run_plugin_command weighs the command and its Caller against a PermissionSet before a
 * handler from plugin_commands() gets to use the PluginHost, and the outcome comes back as a
 * PluginAnswer. The first tests look at the set and the matching alone. The later ones pass a
 * PluginTestHost and compare its log, where a refused call must leave no entry. One test scans the
 * page's TypeScript sources to keep the grants in step with the calls made there.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace tavrilo::config {
namespace {

// The label and the local flag both have to fit a grant. Refusal cases change one of them at a
// time to show that either is enough to refuse.
const Caller kMainPage{"main", true};

TEST(Permissions, GrantsExactlyTheEventWindowAndWindowStateCommands) {
  const auto& set = permission_set();
  // Pins the size, so adding or dropping a grant must be done here as well: 2 event, 3
  // window-state and 28 window commands make 33.
  EXPECT_EQ(set.allowed.size(), 33u);
  EXPECT_TRUE(set.denied.empty());
  // Byte order: "window-state" before "window|".
  auto it = set.allowed.begin();
  EXPECT_EQ(it->first, "plugin:event|listen");
  EXPECT_EQ(std::next(it)->first, "plugin:event|unlisten");
  // '-' is 0x2D and '|' is 0x7C, which puts the three window-state keys ahead of the window ones
  // and leaves "title" last.
  EXPECT_EQ(std::next(it, 2)->first, "plugin:window-state|filename");
  EXPECT_EQ(set.allowed.rbegin()->first, "plugin:window|title");
  for (const auto& [key, grants] : set.allowed) {
    // Asserted, not expected, because the lines below index grants[0].
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(grants[0].webviews.empty());
    EXPECT_TRUE(grants[0].local_only);
  }
}

// A call passes only with the exact key, the label "main" and a local page together. The near
// misses differ by one detail, such as a missing bar, an empty half, upper case or a trailing
// space, and "main2" shows that a label is not matched by its prefix.
TEST(Permissions, TableOfCalls) {
  struct Case {
    const char* cmd;
    Caller caller;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:event|listen", kMainPage, true},
      {"plugin:event|unlisten", kMainPage, true},
      {"plugin:window|title", kMainPage, true},
      {"plugin:window|is_maximized", kMainPage, true},
      {"plugin:window-state|save_window_state", kMainPage, true},
      {"plugin:event|emit", kMainPage, false},
      {"plugin:event|emit_to", kMainPage, false},
      {"plugin:opener|open_url", kMainPage, false},
      {"plugin:dialog|open", kMainPage, false},
      {"plugin:path|resolve_directory", kMainPage, false},
      {"plugin:window|set_title", kMainPage, false},
      {"plugin:window|close", kMainPage, false},
      {"plugin:event", kMainPage, false},
      {"plugin:|listen", kMainPage, false},
      {"plugin:event|", kMainPage, false},
      {"plugin:EVENT|listen", kMainPage, false},  // exact, case-sensitive
      {"plugin:event|listen ", kMainPage, false},
      // A granted command from another window, or from a page that is not ours.
      {"plugin:event|listen", {"settings", true}, false},
      {"plugin:event|listen", {"main2", true}, false},
      {"plugin:event|listen", {"", true}, false},
      {"plugin:event|listen", {"main", false}, false},
      {"plugin:window|title", {"main", false}, false},
      // Application commands are not plugin commands at all.
      {"app_get_status", kMainPage, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plugin_command_allowed(permission_set(), c.cmd, c.caller), c.allowed)
        << c.cmd << " from " << c.caller.window_label << (c.caller.local_page ? " (local)" : " (remote)");
  // plugin_command_allowed also says false for this name, so its answer alone cannot tell a
  // refused plugin command from an application command. This check separates the two kinds.
  EXPECT_FALSE(is_plugin_command("app_get_status"));
  EXPECT_TRUE(is_plugin_command("plugin:event|listen"));
}

TEST(Permissions, DeniedEntriesWinOverGrants) {
  // A copy, so the denial added below does not leak into the set that other tests use.
  PermissionSet set = permission_set();
  // The "*" window pattern covers "main", and local_only set to false does not exempt local pages,
  // so this entry hits kMainPage.
  set.denied["plugin:window|title"].push_back(CommandGrant{{"*"}, {}, false});
  EXPECT_FALSE(plugin_command_allowed(set, "plugin:window|title", kMainPage));
  // A denial acts on its own key only; the neighbouring command stays granted.
  EXPECT_TRUE(plugin_command_allowed(set, "plugin:window|theme", kMainPage));
}

TEST(Permissions, RefusalNamesTheCommand) {
  // Only the presence of the name is fixed here; the wording around it may change.
  EXPECT_NE(plugin_refusal_text("plugin:opener|open_url").find("plugin:opener|open_url"), std::string::npos);
}

TEST(Permissions, WildcardPatterns) {
  // The pattern comes first and must cover the whole text: "main" matches neither the longer
  // "main2" nor the shorter "mai".
  EXPECT_TRUE(wildcard_match("main", "main"));
  EXPECT_FALSE(wildcard_match("main", "main2"));
  EXPECT_FALSE(wildcard_match("main", "mai"));
  EXPECT_TRUE(wildcard_match("*", ""));
  EXPECT_TRUE(wildcard_match("ma*", "main"));
  EXPECT_TRUE(wildcard_match("*n", "main"));
  EXPECT_TRUE(wildcard_match("m?in", "main"));
  // The first star takes "xm", the second "xx" and the last the final "x", leaving the "a" and "n"
  // to match literally.
  EXPECT_TRUE(wildcard_match("*a*n*", "xmaxxnx"));
  // The "a" is found, but no "z" follows it at the end, so trying other lengths for the stars
  // cannot help.
  EXPECT_FALSE(wildcard_match("*a*z", "main"));
  EXPECT_FALSE(wildcard_match("", "main"));
}

// The plugin commands the page's own (non-test) sources name.
std::set<std::string> page_plugin_calls() {
  // Finds double-quoted names only; one written in single quotes or backticks would go unseen. The
  // plugin half stops at the first bar, and group 1 holds the name without its quotes. The raw
  // string needs its own delimiter because the pattern itself contains a parenthesis followed by a
  // quote.
  static const std::regex kPluginName(R"re("(plugin:[^"|]*\|[^"]*)")re");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::source_file("ui/src"))) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.find(".test.") != std::string::npos) continue;
    if (path.find("/testing/") != std::string::npos) continue;  // the page's test doubles
    if (!path.ends_with(".ts") && !path.ends_with(".tsx")) continue;
    const std::string text = testing::slurp(entry.path());
    // The iterators point into text, so it has to stay alive and unchanged for the whole loop. The
    // set folds repeated names into one.
    for (std::sregex_iterator it(text.begin(), text.end(), kPluginName), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

// A shell that notes what the plugin commands read and do.
struct PluginTestHost final : PluginHost {
  // Set to false to act out a missing window. Asking for it through has_window is not logged, so
  // the log holds only reads and actions.
  bool window = true;
  WindowFacts facts;
  // One entry per call in order, with the arguments in the text, so a single comparison checks
  // what was asked, how often and with what.
  std::vector<std::string> calls;

  long long listen(const std::string& event, long long handler) override {
    calls.push_back("listen " + event + " " + std::to_string(handler));
    // A fixed id, which the listen case expects to get back as its answer.
    return 41;
  }
  void unlisten(long long event_id) override { calls.push_back("unlisten " + std::to_string(event_id)); }
  bool has_window() override { return window; }
  WindowFacts window_facts() override {
    // Logged although it changes nothing, so that a test can tell a query that read the window
    // from one that never touched it.
    calls.push_back("facts");
    return facts;
  }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  void save_window_state() override { calls.push_back("save_window_state"); }
  void restore_window_state() override { calls.push_back("restore_window_state"); }
};

// Runs a command with the real permission set as the local main page, so a failed answer comes
// from the handler or the window check, not from the caller.
PluginAnswer run_from_main(PluginHost& host, std::string_view cmd, const nlohmann::json& args = nlohmann::json::object()) {
  return run_plugin_command(host, permission_set(), cmd, args, kMainPage);
}

TEST(PluginCommands, TheGrantsAreTheTableRowsAndNothingElse) {
  std::vector<std::string> keys;
  for (const PluginCommand& c : plugin_commands()) {
    keys.emplace_back(c.key);
    EXPECT_NE(c.handler, nullptr) << c.key;
  }
  std::vector<std::string> granted;
  // Walks the map in key order. Comparing whole vectors then catches a missing row, a duplicate
  // and a row out of order, none of which a set comparison would fully show.
  for (const auto& [key, grants] : permission_set().allowed) granted.push_back(key);
  // Each key once, in the set's byte order: the set is the table.
  EXPECT_EQ(keys, granted);
}

TEST(PluginCommands, EveryCommandThePageCallsIsGrantedAndTheRestIsTheWindowsOwn) {
  const std::set<std::string> page = page_plugin_calls();
  // An empty scan would let the loop below pass without checking anything.
  EXPECT_TRUE(page.contains("plugin:event|listen")) << "the page's sources were not read";
  for (const auto& cmd : page) EXPECT_TRUE(plugin_command_allowed(permission_set(), cmd, kMainPage)) << cmd;
  // Beside them only the window's queries and its saved state are granted:
  // no opener, dialog, path or emitting command that could reach past the page.
  for (const PluginCommand& c : plugin_commands()) {
    const std::string key(c.key);
    if (page.contains(key)) continue;
    // The bar is part of the first prefix, so "plugin:window|" does not cover the window-state
    // keys and they need a test of their own.
    EXPECT_TRUE(key.starts_with("plugin:window|") || key.starts_with("plugin:window-state|"))
        << key << " is granted but the page never calls it";
  }
}

TEST(PluginCommands, EachGrantedCommandAnswersFromItsOwnHandler) {
  PluginTestHost host;
  host.facts.title = "the title";
  host.facts.maximized = true;
  host.facts.fullscreen = true;
  host.facts.visible = true;
  host.facts.decorated = false;
  host.facts.dark_theme = true;
  // A scale other than 1 shows that positions and sizes are answered in scaled units: an inner
  // width of 800 becomes 1600 and a y of 40 becomes 80.
  host.facts.scale = 2;
  host.facts.inner_width = 800;
  host.facts.inner_height = 600;
  host.facts.outer_width = 810;
  host.facts.outer_height = 640;
  host.facts.x = 30;
  host.facts.y = 40;
  using ojson = nlohmann::ordered_json;
  struct Case {
    const char* cmd;
    nlohmann::json args;
    // Ordered, because answers are compared as dumped text, where "x" before "y" matters.
    ojson value;      // the answer
    const char* did;  // what the host was asked ("facts": only read, "": nothing); null: unsupported
  };
  const nlohmann::json none = nlohmann::json::object();
  const Case cases[] = {
      {"plugin:event|listen", {{"event", "vault-locked"}, {"target", {{"kind", "Any"}}}, {"handler", 9}}, 41,
       "listen vault-locked 9"},
      {"plugin:event|unlisten", {{"event", "vault-locked"}, {"eventId", 41}}, nullptr, "unlisten 41"},
      {"plugin:window-state|filename", none, ".window-state.json", ""},
      {"plugin:window-state|restore_state", none, nullptr, "restore_window_state"},
      {"plugin:window-state|save_window_state", none, nullptr, "save_window_state"},
      {"plugin:window|get_all_windows", none, ojson::array({"main"}), "facts"},
      {"plugin:window|inner_position", none, ojson{{"x", 60}, {"y", 80}}, "facts"},
      {"plugin:window|inner_size", none, ojson{{"width", 1600}, {"height", 1200}}, "facts"},
      {"plugin:window|internal_toggle_maximize", none, nullptr, "toggle_maximize"},
      {"plugin:window|is_always_on_top", none, false, "facts"},
      {"plugin:window|is_closable", none, true, "facts"},
      {"plugin:window|is_decorated", none, false, "facts"},
      {"plugin:window|is_enabled", none, true, "facts"},
      {"plugin:window|is_focused", none, false, "facts"},
      {"plugin:window|is_fullscreen", none, true, "facts"},
      {"plugin:window|is_maximizable", none, true, "facts"},
      {"plugin:window|is_maximized", none, true, "facts"},
      {"plugin:window|is_minimizable", none, true, "facts"},
      {"plugin:window|is_minimized", none, false, "facts"},
      {"plugin:window|is_resizable", none, true, "facts"},
      {"plugin:window|is_visible", none, true, "facts"},
      {"plugin:window|outer_position", none, ojson{{"x", 60}, {"y", 80}}, "facts"},
      {"plugin:window|outer_size", none, ojson{{"width", 1620}, {"height", 1280}}, "facts"},
      {"plugin:window|scale_factor", none, 2.0, "facts"},
      {"plugin:window|theme", none, "dark", "facts"},
      {"plugin:window|title", none, "the title", "facts"},
      // Granted, and answered that this desktop has no such thing.
      {"plugin:window|activity_name", none, nullptr, nullptr},
      {"plugin:window|available_monitors", none, nullptr, nullptr},
      {"plugin:window|current_monitor", none, nullptr, nullptr},
      {"plugin:window|cursor_position", none, nullptr, nullptr},
      {"plugin:window|monitor_from_point", none, nullptr, nullptr},
      {"plugin:window|primary_monitor", none, nullptr, nullptr},
      {"plugin:window|scene_identifier", none, nullptr, nullptr},
  };
  std::set<std::string> covered;
  for (const auto& c : cases) {
    covered.insert(c.cmd);
    // All cases share one host, so the log is emptied to make sure that what is found later
    // belongs to this command.
    host.calls.clear();
    const PluginAnswer a = run_from_main(host, c.cmd, c.args);
    // The unsupported commands are granted and do reach an answer, but it is a failure that
    // carries the full key, which sets it apart from the refusal text.
    if (c.did == nullptr) {
      EXPECT_FALSE(a.ok) << c.cmd;
      EXPECT_EQ(a.value, ojson(std::string(c.cmd) + " is not supported on this platform"));
      continue;
    }
    EXPECT_TRUE(a.ok) << c.cmd << ": " << a.value.dump();
    // Text is stricter than comparing values: the scale must be written 2.0, whereas the JSON
    // values 2 and 2.0 would count as equal.
    EXPECT_EQ(a.value.dump(), c.value.dump()) << c.cmd;
    // An empty string stands for an empty log, anything else for exactly one entry, so a handler
    // that read the facts twice would fail.
    EXPECT_EQ(host.calls, *c.did == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.did}) << c.cmd;
  }
  // Every row of the table is answered above.
  for (const PluginCommand& c : plugin_commands()) EXPECT_TRUE(covered.contains(std::string(c.key))) << c.key;
}

TEST(PluginCommands, RefusedCommandsGetTheRefusalAndRunNoHandler) {
  struct Case {
    const char* cmd;
    Caller caller;
  };
  const Case cases[] = {
      // Not granted: the event plugin's emitting, the opener, dialogs, paths,
      // window commands that change the window, unknown plugins and malformed names.
      {"plugin:event|emit", kMainPage},
      {"plugin:event|emit_to", kMainPage},
      {"plugin:opener|open_url", kMainPage},
      {"plugin:dialog|open", kMainPage},
      {"plugin:path|resolve_directory", kMainPage},
      {"plugin:window|set_title", kMainPage},
      {"plugin:window|close", kMainPage},
      {"plugin:nothing|at_all", kMainPage},
      {"plugin:event|", kMainPage},
      {"plugin:|listen", kMainPage},
      {"plugin:", kMainPage},
      {"plugin:event|listen\n", kMainPage},
      // Granted, from another window or from a page that is not ours.
      {"plugin:event|listen", {"settings", true}},
      {"plugin:window|title", {"", true}},
      {"plugin:event|listen", {"main", false}},
      {"plugin:window-state|save_window_state", {"main", false}},
  };
  // Valid for listen, so the granted command in the last group can be turned down only because of
  // its caller, not its arguments.
  const nlohmann::json listen_args = {{"event", "vault-locked"}, {"target", {{"kind", "Any"}}}, {"handler", 1}};
  for (const auto& c : cases) {
    PluginTestHost host;
    const PluginAnswer a = run_plugin_command(host, permission_set(), c.cmd, listen_args, c.caller);
    EXPECT_FALSE(a.ok) << c.cmd;
    // The text depends on the command alone: a wrong window, a remote page and an unknown name are
    // answered alike.
    EXPECT_EQ(a.value, nlohmann::ordered_json(plugin_refusal_text(c.cmd))) << c.cmd;
    // front() is evaluated only when the expectation fails, and then the log has at least one
    // entry.
    EXPECT_TRUE(host.calls.empty()) << c.cmd << " reached " << host.calls.front();
  }

  // A set that names a command the table has no handler for, or that denies a
  // granted one, still runs nothing.
  PermissionSet set = permission_set();
  // A grant alone runs nothing: the key also needs a row in plugin_commands(), and "close" has
  // none. The next line is the reverse, a row with a handler that a denial blocks.
  set.allowed["plugin:window|close"].push_back(CommandGrant{{"main"}, {}, true});
  set.denied["plugin:window|title"].push_back(CommandGrant{{"*"}, {}, false});
  for (const char* cmd : {"plugin:window|close", "plugin:window|title"}) {
    PluginTestHost host;
    const PluginAnswer a = run_plugin_command(host, set, cmd, nlohmann::json::object(), kMainPage);
    EXPECT_EQ(a.value, nlohmann::ordered_json(plugin_refusal_text(cmd))) << cmd;
    EXPECT_TRUE(host.calls.empty()) << cmd;
  }
}

TEST(PluginCommands, BadArgumentsAndAMissingWindowAreRejectedWithoutEffect) {
  struct Case {
    const char* cmd;
    nlohmann::json args;
    const char* error;
  };
  // The text lists target, yet leaving it out is accepted, as the last listen call in this test
  // shows; the event must be a string and the handler a whole number.
  const char* kListen = "invalid args for command listen: expected {event, target, handler}";
  const char* kUnlisten = "invalid args for command unlisten: expected {event, eventId}";
  // Each row spoils one thing: the container is not an object, a member is missing, or a member
  // has the wrong type. A handler of "1" or 1.5 is not converted or rounded.
  const Case cases[] = {
      {"plugin:event|listen", nlohmann::json::array(), kListen},
      {"plugin:event|listen", {{"event", "vault-locked"}}, kListen},
      {"plugin:event|listen", {{"event", 3}, {"handler", 1}}, kListen},
      {"plugin:event|listen", {{"event", "vault-locked"}, {"handler", "1"}}, kListen},
      {"plugin:event|listen", {{"event", "vault-locked"}, {"handler", 1.5}}, kListen},
      {"plugin:event|unlisten", nullptr, kUnlisten},
      {"plugin:event|unlisten", {{"event", "vault-locked"}}, kUnlisten},
      {"plugin:event|unlisten", {{"event", "vault-locked"}, {"eventId", "41"}}, kUnlisten},
  };
  for (const auto& c : cases) {
    PluginTestHost host;
    const PluginAnswer a = run_from_main(host, c.cmd, c.args);
    EXPECT_FALSE(a.ok) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(a.value, nlohmann::ordered_json(c.error)) << c.args.dump();
    EXPECT_TRUE(host.calls.empty()) << c.args.dump();
  }

  // Without a window the window's commands answer so and touch nothing; the
  // event commands need no window.
  PluginTestHost host;
  host.window = false;
  // The window check comes before a command's own answer: even the file name query, which reads
  // nothing from the host, and the unsupported commands report the missing window.
  for (const PluginCommand& c : plugin_commands()) {
    if (std::string_view(c.key).starts_with("plugin:event|")) continue;
    const PluginAnswer a = run_from_main(host, c.key);
    EXPECT_FALSE(a.ok) << c.key;
    EXPECT_EQ(a.value, nlohmann::ordered_json("window not found")) << c.key;
  }
  // Covers the whole loop at once, since the same host served every command in it.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(run_from_main(host, "plugin:event|listen", {{"event", "vault-locked"}, {"handler", 2}}).ok);
  EXPECT_EQ(host.calls, std::vector<std::string>{"listen vault-locked 2"});
}

}  // namespace
}  // namespace tavrilo::config
