// The command runner's line protocol, driven as a separate process.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness.h"

namespace tavrilo {
namespace {

using ojson = nlohmann::ordered_json;

std::vector<std::string> run(const std::filesystem::path& app_dir, const std::string& input, int* exit_code) {
  auto in_path = app_dir.parent_path() / "input.jsonl";
  std::ofstream(in_path) << input;
  std::string cmd = std::string(QX_COMMANDS_PATH) + " --app-dir '" + app_dir.string() + "' < '" + in_path.string() +
                    "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<std::string> lines;
  std::istringstream is(out);
  for (std::string l; std::getline(is, l);) lines.push_back(l);
  return lines;
}

TEST(CommandRunner, AnswersOneLinePerRequest) {
  testing::TempDir dir;
  const std::string input =
      "{\"cmd\": \"app_lock\", \"args\": {}}\n"
      "{\"cmd\": \"settings_tray_available\"}\n"
      "{\"cmd\": \"no_such\", \"args\": {}}\n"
      "{\"cmd\": \"app_print\"}\n"
      "{\"dialog\": \"/tmp/chosen.txt\"}\n"
      "{\"dialog\": [\"/a\", \"/b\"]}\n"
      "{\"dialog\": null}\n"
      "{\"dialog\": 5}\n"
      "{\"shell\": true}\n"
      "{\"shell\": true}\n"
      "not json\n"
      "[1,2]\n"
      "{\"cmd\": 3}\n"
      "\n"
      "{\"restart\": true}\n"
      "{\"cmd\": \"app_lock\", \"args\": {}}\n";
  int code = -1;
  auto lines = run(dir.path() / "app", input, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], R"({"ok":null})");
  EXPECT_EQ(lines[1], R"({"ok":false})");
  EXPECT_EQ(lines[2], R"({"err":"Command no_such not found"})");
  EXPECT_EQ(lines[3], R"({"ok":null})");
  EXPECT_EQ(lines[4], R"({"ok":null})");
  EXPECT_EQ(lines[5], R"({"ok":null})");
  EXPECT_EQ(lines[6], R"({"ok":null})");
  EXPECT_TRUE(ojson::parse(lines[7]).contains("err"));
  EXPECT_EQ(lines[8], R"({"ok":[{"kind":"print","window":"main"}]})");
  EXPECT_EQ(lines[9], R"({"ok":[]})");
  for (int i : {10, 11, 12, 13}) {
    auto j = ojson::parse(lines[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(j.contains("err") && j["err"].is_string()) << lines[static_cast<std::size_t>(i)];
  }
  EXPECT_EQ(lines[14], R"({"ok":null})");
  EXPECT_EQ(lines[15], R"({"ok":null})");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "app" / "TavriloVandi"));
}

TEST(CommandRunner, ArgumentRejectionsArrivePlain) {
  testing::TempDir dir;
  int code = -1;
  auto lines = run(dir.path() / "app", "{\"cmd\": \"app_lock\", \"args\": \"ignored\"}\n", &code);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], R"({"ok":null})");  // app_lock takes no page argument
}

}  // namespace
}  // namespace tavrilo
