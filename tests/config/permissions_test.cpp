#include "config/permissions.h"

#include <gtest/gtest.h>

namespace tavrilo::config {
namespace {

const Caller kMainPage{"main", true};

TEST(Permissions, GrantsExactlyTheEventWindowAndWindowStateCommands) {
  const auto& set = permission_set();
  EXPECT_EQ(set.allowed.size(), 33u);
  EXPECT_TRUE(set.denied.empty());
  // Byte order: "window-state" before "window|".
  auto it = set.allowed.begin();
  EXPECT_EQ(it->first, "plugin:event|listen");
  EXPECT_EQ(std::next(it)->first, "plugin:event|unlisten");
  EXPECT_EQ(std::next(it, 2)->first, "plugin:window-state|filename");
  EXPECT_EQ(set.allowed.rbegin()->first, "plugin:window|title");
  for (const auto& [key, grants] : set.allowed) {
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(grants[0].webviews.empty());
    EXPECT_TRUE(grants[0].local_only);
  }
}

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
  EXPECT_FALSE(is_plugin_command("app_get_status"));
  EXPECT_TRUE(is_plugin_command("plugin:event|listen"));
}

TEST(Permissions, DeniedEntriesWinOverGrants) {
  PermissionSet set = permission_set();
  set.denied["plugin:window|title"].push_back(CommandGrant{{"*"}, {}, false});
  EXPECT_FALSE(plugin_command_allowed(set, "plugin:window|title", kMainPage));
  EXPECT_TRUE(plugin_command_allowed(set, "plugin:window|theme", kMainPage));
}

TEST(Permissions, RefusalNamesTheCommand) {
  EXPECT_NE(plugin_refusal_text("plugin:opener|open_url").find("plugin:opener|open_url"), std::string::npos);
}

TEST(Permissions, WildcardPatterns) {
  EXPECT_TRUE(wildcard_match("main", "main"));
  EXPECT_FALSE(wildcard_match("main", "main2"));
  EXPECT_FALSE(wildcard_match("main", "mai"));
  EXPECT_TRUE(wildcard_match("*", ""));
  EXPECT_TRUE(wildcard_match("ma*", "main"));
  EXPECT_TRUE(wildcard_match("*n", "main"));
  EXPECT_TRUE(wildcard_match("m?in", "main"));
  EXPECT_TRUE(wildcard_match("*a*n*", "xmaxxnx"));
  EXPECT_FALSE(wildcard_match("*a*z", "main"));
  EXPECT_FALSE(wildcard_match("", "main"));
}

}  // namespace
}  // namespace tavrilo::config
