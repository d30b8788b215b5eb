// Which entries of the data folder belong to a vault: the set-up refuses a
// folder holding any of them, and the gate reads the vault as present.
#include <gtest/gtest.h>

#include <filesystem>

#include "services/vault/vault_service.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;

// Names must match exactly, case included: "Backups" marks a vault and "backups" does not. A
// longer name such as "vault-operation.json.bak" does not count either.
TEST(DataDirHasVaultFiles, RecognisesEveryVaultName) {
  const struct {
    const char* entry;
    bool is_dir;
    bool vault;
  } cases[] = {
      {"security.previous", false, true},  {"attachments.restore.tmp", true, true},
      {"tavrilo.sqlite", false, true},     {"tavrilo.tmp", false, true},
      {"security.json", false, true},      {"attachments", true, true},
      {"Backups", true, true},             {"EmergencySnapshots", true, true},
      {"vault-delete.json", false, true},  {"vault-operation.json", false, true},
      {"logs", true, false},               {"backups", true, false},
      {"Tavrilo.sqlite", false, false},    {"tavrilo", false, false},
      {"vault-operation.json.bak", false, false},
  };
  // A new folder for each case keeps one entry decisive; in a shared folder, an earlier vault name
  // would hide a wrong answer for a later entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    testing::TempDir dir;
    if (c.is_dir) {
      fs::create_directory(dir.path() / c.entry);
    } else {
      testing::put(dir.path() / c.entry, "x");
    }
    auto has = data_dir_has_vault_files(dir.path());
    ASSERT_TRUE(has.ok());
    EXPECT_EQ(*has, c.vault);
  }
  // An empty folder is a plain "no", but a folder that does not exist is an Io error, so a caller
  // cannot mistake an unreadable place for a free one.
  testing::TempDir empty;
  EXPECT_FALSE(data_dir_has_vault_files(empty.path()).value());
  auto missing = data_dir_has_vault_files(empty.path() / "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace tavrilo
