// The vault commands reached through the command runner, as a developer drives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace tavrilo {
namespace {

// Writes one request per line, feeds the file to the runner and parses one reply per output line.
// The vault lives in the app folder under dir, so a second call with the same dir starts a new
// process on the same vault.
std::vector<ojson> run_lines(const std::filesystem::path& dir, const std::vector<ojson>& requests) {
  const auto input = dir / "input.jsonl";
  {
    // The inner block closes the stream, which puts the requests on disk before the runner reads
    // them.
    std::ofstream out(input);
    for (const auto& r : requests) out << r.dump() << "\n";
  }
  // The error stream is dropped because every line of the collected output is parsed as JSON, and
  // a stray message would make the parse throw.
  const std::string cmd = std::string(QX_COMMANDS_PATH) + " --app-dir '" + (dir / "app").string() + "' < '" +
                          input.string() + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string text;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  pclose(p);
  std::vector<ojson> lines;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) lines.push_back(ojson::parse(l));
  return lines;
}

TEST(VaultRunner, SetupLockRestartUnlockThroughTheRunner) {
  testing::TempDir dir;
  const std::string pw = "a long enough password";
  auto lines = run_lines(
      dir.path(),
      {{{"cmd", "app_get_status"}},
       {{"cmd", "app_initialize"}, {"args", {{"input", {{"password", pw}, {"fullName", "M"}, {"language", "en"}}}}}},
       {{"cmd", "app_lock"}},
       {{"restart", true}},
       {{"cmd", "app_get_status"}},
       {{"cmd", "app_unlock"}, {"args", {{"password", "wrong"}}}},
       {{"cmd", "app_unlock"}, {"args", {{"password", pw}}}},
       {{"cmd", "settings_get"}}});
  // The restart request is answered with a line too, so the index of a reply equals the index of
  // its request.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0]["ok"]["vaultState"], "EMPTY");
  EXPECT_EQ(lines[1]["ok"]["recoveryKey"].get<std::string>().size(), 64u);
  // Request 4 is the status asked for just after the restart.
  EXPECT_EQ(lines[4]["ok"]["vaultState"], "LOCKED");
  EXPECT_EQ(lines[5]["err"]["code"], "INVALID_PASSWORD");
  EXPECT_EQ(lines[6], ojson::parse(R"({"ok":null})"));
  EXPECT_EQ(lines[7]["ok"]["language"], "en");
}

TEST(VaultRunner, RecoveryWithAGroupedUpperCaseKeyAndSavingTheKeyFile) {
  testing::TempDir dir;
  const std::string pw = "a long enough password";
  const std::string next = "the password after recovery";
  auto first = run_lines(
      dir.path(),
      {{{"cmd", "app_initialize"}, {"args", {{"input", {{"password", pw}, {"fullName", "M"}, {"language", "ar"}}}}}}});
  ASSERT_EQ(first.size(), 1u);
  std::string key = first[0]["ok"]["recoveryKey"].get<std::string>();
  std::string typed;
  // Builds the key as a person might type it: capitals with " - " after every eight characters,
  // the last group included. A key of 64 characters becomes 64 + 8 * 3 = 88.
  for (std::size_t i = 0; i < key.size(); ++i) {
    typed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(key[i]))));
    if (i % 8 == 7) typed += " - ";
  }
  const auto saved = dir.path() / "key.txt";
  // A new process on the vault made above, so it begins locked and recovery has to work from the
  // files alone.
  auto lines = run_lines(dir.path(), {{{"cmd", "app_get_status"}},
                                      {{"cmd", "app_recover_access"}, {"args", {{"recoveryKey", typed}, {"newPassword", next}}}},
                                      {{"cmd", "app_lock"}},
                                      {{"cmd", "app_unlock"}, {"args", {{"password", pw}}}},
                                      {{"cmd", "app_unlock"}, {"args", {{"password", next}}}},
                                      {{"dialog", saved.string()}},
                                      {{"cmd", "app_save_recovery_key"}, {"args", {{"recoveryKey", key}}}}});
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0]["ok"]["vaultState"], "LOCKED");
  EXPECT_EQ(lines[1], ojson::parse(R"({"ok":null})"));
  // After recovery the old password no longer opens the vault; the next reply shows that the new
  // one does.
  EXPECT_EQ(lines[3]["err"]["code"], "INVALID_PASSWORD");
  EXPECT_EQ(lines[4], ojson::parse(R"({"ok":null})"));
  EXPECT_EQ(lines[6], ojson::parse(R"({"ok":null})"));
  EXPECT_TRUE(std::filesystem::exists(saved));
}

}  // namespace
}  // namespace tavrilo
