// The page and the back end agree on the commands: every command the page's
// client sends is a row of the command table, and every row is one the client
// sends, so neither side can add, drop or misspell a command alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "commands/registry.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

// The command names the page sends: the first argument of every `call(...)` or
// `invoke_command(...)` in the page's own (non-test) sources.
std::set<std::string> page_command_names() {
  static const std::regex kSend(R"re((?:\bcall|\binvoke_command)\s*(?:<[^;()]*?>)?\(\s*"([a-z_]+)")re");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::source_file("ui/src"))) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.find(".test.") != std::string::npos) continue;
    if (!path.ends_with(".ts") && !path.ends_with(".tsx")) continue;
    const std::string text = testing::slurp(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), kSend), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

TEST(PageContract, ClientAndCommandTableNameTheSameCommands) {
  const std::set<std::string> page = page_command_names();
  std::set<std::string> table;
  for (const Command& c : commands::command_table()) table.emplace(c.name);
  EXPECT_FALSE(table.empty());
  for (const auto& name : page) EXPECT_TRUE(table.contains(name)) << name << " is sent by the page but has no row";
  for (const auto& name : table) EXPECT_TRUE(page.contains(name)) << name << " has a row but the page never sends it";
}

}  // namespace
}  // namespace tavrilo
