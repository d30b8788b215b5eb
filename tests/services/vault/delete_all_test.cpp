// The delete-all journal and the removal walk.
#include "services/vault/delete_all.h"

#include <gtest/gtest.h>

#include "services/vault/journal.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::FaultPlan;
using testing::names_in;
using testing::put;
using testing::TempDir;

void fill_vault_folder(const fs::path& d) {
  put(d / "tavrilo.sqlite", "db");
  put(d / "security.json", "{}");
  put(d / "security.previous", "{}");
  fs::create_directories(d / "attachments" / "ab");
  put(d / "attachments" / "ab" / "doc-1", "x");
  put(d / "attachments" / "doc-2", "y");
  fs::create_directories(d / "Backups");
  put(d / "Backups" / "b1.qxb", "z");
  fs::create_directories(d / "EmergencySnapshots" / "id");
  put(d / "EmergencySnapshots" / "id" / "database.sqlite", "old");
  fs::create_directories(d / "logs");
  put(d / "logs" / "tavrilo.log", "log");
  fs::create_directories(d / ".restore-staging");
  put(d / ".restore-staging" / "database.sqlite", "s");
  put(d / "attachment", "not ours");
  put(d / "Backups1", "not ours");
}

TEST(DeleteAll, WalkRemovesEveryVaultEntryAndThenTheJournal) {
  TempDir dir;
  const fs::path d = dir.path();
  fill_vault_folder(d);
  EXPECT_EQ(count_vault_artifact_files(d).value(), 7u);
  ASSERT_TRUE(write_vault_delete_journal(d).ok());
  EXPECT_EQ(testing::slurp(d / "vault-delete.json"), kDeleteJournalText);
  EXPECT_TRUE(is_vault_delete_pending(d));
  EXPECT_TRUE(is_vault_operation_pending(d));
  EXPECT_EQ(delete_all_vault_artifacts(d).value(), (RemovalCounts{0, 0}));
  EXPECT_EQ(names_in(d), (std::vector<std::string>{".restore-staging", "Backups1", "attachment", "logs"}));
}

TEST(DeleteAll, AFileThatCannotGoIsCountedAndTheWalkIsRepeated) {
  TempDir dir;
  const fs::path d = dir.path();
  fill_vault_folder(d);
  ASSERT_TRUE(write_vault_delete_journal(d).ok());
  {
    FaultPlan plan(d);
    plan.fail_path(d / "attachments" / "ab" / "doc-1");
    EXPECT_EQ(delete_all_vault_artifacts(d).value(), (RemovalCounts{1, 1}));
    EXPECT_TRUE(fs::exists(d / "attachments" / "ab" / "doc-1"));
    EXPECT_FALSE(fs::exists(d / "attachments" / "doc-2"));
    EXPECT_FALSE(fs::exists(d / "tavrilo.sqlite"));
    EXPECT_TRUE(is_vault_delete_pending(d));
    EXPECT_EQ(apply_pending_operation(d).error().code(), "VAULT_INTERRUPTED");
  }
  EXPECT_TRUE(apply_pending_operation(d).ok());
  EXPECT_FALSE(fs::exists(d / "attachments"));
  EXPECT_FALSE(is_vault_delete_pending(d));
}

TEST(DeleteAll, OtherJournalTextRemovesNothingAndLinksAreNotFollowed) {
  TempDir dir;
  const fs::path d = dir.path() / "data";
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(d);
  fs::create_directories(elsewhere);
  put(elsewhere / "precious", "keep");
  fs::create_directory_symlink(elsewhere, d / "attachments-link");
  put(d / "tavrilo.sqlite", "db");
  put(d / "vault-delete.json", std::string(kDeleteJournalText) + "\n");
  EXPECT_EQ(delete_all_vault_artifacts(d).error().code(), "VAULT_INCOMPLETE");
  EXPECT_TRUE(fs::exists(d / "tavrilo.sqlite"));
  EXPECT_EQ(count_vault_artifact_files(d).value(), 2u);  // the link counts as one file
  put(d / "vault-delete.json", std::string(kDeleteJournalText));
  EXPECT_EQ(delete_all_vault_artifacts(d).value(), (RemovalCounts{0, 0}));
  EXPECT_TRUE(fs::exists(elsewhere / "precious"));
  EXPECT_EQ(names_in(d), std::vector<std::string>{});
  fs::remove(d / "missing-journal");
  EXPECT_EQ(delete_all_vault_artifacts(d).error().code(), "VALIDATION_FAILED");
}

TEST(DeleteAll, JournalIsRefusedWhileAnotherOperationIsPending) {
  TempDir dir;
  put(dir.path() / "vault-operation.json", "{}");
  EXPECT_EQ(write_vault_delete_journal(dir.path()).error().code(), "VAULT_INTERRUPTED");
  fs::remove(dir.path() / "vault-operation.json");
  ASSERT_TRUE(write_vault_delete_journal(dir.path()).ok());
  EXPECT_EQ(write_vault_delete_journal(dir.path()).error().code(), "VAULT_INTERRUPTED");
  TempDir counts;
  fs::create_directories(counts.path() / "Backups");
  put(counts.path() / "tavrilo.sqlite", "db");
  EXPECT_EQ(count_vault_artifact_files(counts.path()).value(), 1u);
}

TEST(DeleteAll, PendingWalkIsFinishedByTheStatusQuery) {
  testing::Harness h;
  testing::init_vault(h);
  fs::create_directories(h.data_dir() / "logs");
  ASSERT_TRUE(write_vault_delete_journal(h.data_dir()).ok());
  h.restart();
  EXPECT_EQ(testing::vault_state(h), "EMPTY");
  EXPECT_EQ(names_in(h.data_dir()), std::vector<std::string>{"logs"});
  testing::init_vault(h);
  EXPECT_EQ(testing::vault_state(h), "UNLOCKED");
}

}  // namespace
}  // namespace tavrilo
