// The delete-all journal and the removal walk.
#include "services/vault/delete_all.h"

#include <gtest/gtest.h>

#include "base/file_system.h"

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

// Builds a data folder with seven vault files among entries that the walk must leave alone: the
// log, the restore staging folder and two files with similar names.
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
  // One letter short of "attachments", and below it one character more than "Backups": a loose
  // name match would delete them.
  put(d / "attachment", "not ours");
  put(d / "Backups1", "not ours");
}

TEST(DeleteAll, WalkRemovesEveryVaultEntryAndThenTheJournal) {
  TempDir dir;
  const fs::path d = dir.path();
  fill_vault_folder(d);
  // Counted files are the database, the two security files, doc-1, doc-2, b1.qxb and the
  // snapshot's database. Folders add nothing.
  EXPECT_EQ(count_vault_artifact_files(d).value(), 7u);
  // The journal has to be in place first, because the walk refuses to start without it.
  ASSERT_TRUE(write_vault_delete_journal(d).ok());
  EXPECT_EQ(testing::slurp(d / "vault-delete.json"), kDeleteJournalText);
  EXPECT_TRUE(is_vault_delete_pending(d));
  EXPECT_TRUE(is_vault_operation_pending(d));
  EXPECT_EQ(delete_all_vault_artifacts(d).value(), (RemovalCounts{0, 0}));
  // The journal is missing from this list too: it goes once nothing is left to remove, which ends
  // the pending state.
  EXPECT_EQ(names_in(d), (std::vector<std::string>{".restore-staging", "Backups1", "attachment", "logs"}));
}

TEST(DeleteAll, AFileThatCannotGoIsCountedAndTheWalkIsRepeated) {
  TempDir dir;
  const fs::path d = dir.path();
  fill_vault_folder(d);
  ASSERT_TRUE(write_vault_delete_journal(d).ok());
  {
    // The fault lasts only for this block, so the replay after it meets a working file system.
    FaultPlan plan(d);
    plan.fail_path(d / "attachments" / "ab" / "doc-1");
    // Only the stuck file is counted. The folders "ab" and "attachments" have to stay as well,
    // since they still hold it, but they do not raise the numbers.
    EXPECT_EQ(delete_all_vault_artifacts(d).value(), (RemovalCounts{1, 1}));
    EXPECT_TRUE(fs::exists(d / "attachments" / "ab" / "doc-1"));
    EXPECT_FALSE(fs::exists(d / "attachments" / "doc-2"));
    EXPECT_FALSE(fs::exists(d / "tavrilo.sqlite"));
    // The journal outlives a walk that is not complete; it is what makes the next replay try
    // again.
    EXPECT_TRUE(is_vault_delete_pending(d));
    EXPECT_EQ(apply_pending_operation(d).error().code(), "VAULT_INTERRUPTED");
  }
  EXPECT_TRUE(apply_pending_operation(d).ok());
  EXPECT_FALSE(fs::exists(d / "attachments"));
  EXPECT_FALSE(is_vault_delete_pending(d));
}

TEST(DeleteAll, OtherJournalTextRemovesNothingAndLinksAreNotFollowed) {
  TempDir dir;
  // The vault is a subfolder here so that the link's target lies outside it but still inside the
  // temporary directory.
  const fs::path d = dir.path() / "data";
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(d);
  fs::create_directories(elsewhere);
  put(elsewhere / "precious", "keep");
  // The link's own name makes it a vault entry, so the walk must remove the link and leave what it
  // points to.
  fs::create_directory_symlink(elsewhere, d / "attachments-link");
  put(d / "tavrilo.sqlite", "db");
  // One added newline is enough: the journal must match the expected text byte for byte before
  // anything is deleted.
  put(d / "vault-delete.json", std::string(kDeleteJournalText) + "\n");
  EXPECT_EQ(delete_all_vault_artifacts(d).error().code(), "VAULT_INCOMPLETE");
  EXPECT_TRUE(fs::exists(d / "tavrilo.sqlite"));
  EXPECT_EQ(count_vault_artifact_files(d).value(), 2u);  // the link counts as one file
  put(d / "vault-delete.json", std::string(kDeleteJournalText));
  EXPECT_EQ(delete_all_vault_artifacts(d).value(), (RemovalCounts{0, 0}));
  EXPECT_TRUE(fs::exists(elsewhere / "precious"));
  EXPECT_EQ(names_in(d), std::vector<std::string>{});
  fs::remove(d / "missing-journal");
  // The walk above removed the journal with the rest, so another call has no order to delete and
  // is refused.
  EXPECT_EQ(delete_all_vault_artifacts(d).error().code(), "VALIDATION_FAILED");
}

// A folder of the store swapped for a link to somewhere else between its
// inspection and its walk: the walk holds its parent open and opens the entry
// without following links, so nothing outside is touched; the link goes on
// the next walk.
TEST(DeleteAll, AFolderSwappedForALinkMidWalkIsNeverWalkedInto) {
  TempDir dir;
  TempDir outside;
  const fs::path d = dir.path();
  fs::create_directories(d / "attachments" / "sub");
  put(d / "attachments" / "sub" / "doc", "x");
  put(outside.path() / "precious", "keep");
  ASSERT_TRUE(write_vault_delete_journal(d).ok());
  bool swapped = false;
  // The hook runs just before the folder is listed, after the walk has already seen a real folder
  // there. The flag limits the swap to one time and later proves that this moment was reached;
  // returning 0 lets the operation go on without an injected error.
  files::set_fault_hook([&](files::Op op, const fs::path& path) {
    if (!swapped && op == files::Op::List && path == d / "attachments" / "sub") {
      swapped = true;
      fs::remove_all(path);
      fs::create_directory_symlink(outside.path(), path);
    }
    return 0;
  });
  const auto first = delete_all_vault_artifacts(d);
  // The hook holds references to locals of this test, so it must be cleared before they go; the
  // second walk also has to run without it.
  files::set_fault_hook(nullptr);
  ASSERT_TRUE(swapped);
  EXPECT_GE(first.value().failed_entries, 1u);
  EXPECT_EQ(testing::slurp(outside.path() / "precious"), "keep");
  EXPECT_EQ(delete_all_vault_artifacts(d).value(), (RemovalCounts{0, 0}));
  EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"precious"});
  EXPECT_FALSE(is_vault_delete_pending(d));
}

TEST(DeleteAll, JournalIsRefusedWhileAnotherOperationIsPending) {
  TempDir dir;
  // The content is not a valid record, yet the file's presence alone blocks a delete-all.
  put(dir.path() / "vault-operation.json", "{}");
  EXPECT_EQ(write_vault_delete_journal(dir.path()).error().code(), "VAULT_INTERRUPTED");
  fs::remove(dir.path() / "vault-operation.json");
  ASSERT_TRUE(write_vault_delete_journal(dir.path()).ok());
  // A delete journal blocks a second one in the same way.
  EXPECT_EQ(write_vault_delete_journal(dir.path()).error().code(), "VAULT_INTERRUPTED");
  TempDir counts;
  fs::create_directories(counts.path() / "Backups");
  put(counts.path() / "tavrilo.sqlite", "db");
  // The empty Backups folder is not a file, so only the database counts.
  EXPECT_EQ(count_vault_artifact_files(counts.path()).value(), 1u);
}

TEST(DeleteAll, PendingWalkIsFinishedByTheStatusQuery) {
  testing::Harness h;
  testing::init_vault(h);
  fs::create_directories(h.data_dir() / "logs");
  ASSERT_TRUE(write_vault_delete_journal(h.data_dir()).ok());
  // Nothing has called the walk yet; the status query after the restart has to find the journal
  // and finish the work before it can answer EMPTY.
  h.restart();
  EXPECT_EQ(testing::vault_state(h), "EMPTY");
  EXPECT_EQ(names_in(h.data_dir()), std::vector<std::string>{"logs"});
  // Setting up again in the same folder shows that the finished walk leaves nothing that blocks a
  // new vault.
  testing::init_vault(h);
  EXPECT_EQ(testing::vault_state(h), "UNLOCKED");
}

}  // namespace
}  // namespace tavrilo
