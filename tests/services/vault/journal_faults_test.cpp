// Every journal replay (set-up, restore commit, delete-all) made to fail at each
// file-system operation in turn, as an error and as a crash, then the
// application started again: the vault always ends in a described state, the
// user can always go on, and the data key is never lost.
#include <gtest/gtest.h>

#include "base/sha256.h"
#include "db/database.h"
#include "services/vault/crypto.h"
#include "services/vault/delete_all.h"
#include "services/vault/journal.h"
#include "services/vault/security_file.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::copy_tree;
using testing::FaultPlan;
using testing::Harness;
using testing::kPassword;
using testing::put;
using testing::TempDir;
using testing::vault_state;

const char* kBackupPassword = "the backup's own password";
constexpr FaultPlan::Mode kModes[] = {FaultPlan::Mode::Once, FaultPlan::Mode::Crash};

// A locked vault made through the dispatcher, copied into `to`.
void make_vault(const fs::path& to, const char* password) {
  Harness h;
  testing::init_vault(h, password);
  ASSERT_TRUE(h.call("app_lock").ok);
  copy_tree(h.data_dir(), to);
}

bool unlocks(Harness& h, const char* password) { return h.call("app_unlock", {{"password", password}}).ok; }

// Runs `work` on a fresh copy of `fixture` with the N-th operation failing, for
// every N and both modes, then restarts and hands the harness to `check`.
template <class Work, class Check>
void for_every_fault(const fs::path& fixture, Work work, Check check) {
  std::size_t steps = 0;
  {
    Harness h;
    copy_tree(fixture, h.data_dir());
    FaultPlan counter(h.data_dir());
    work(h);
    steps = counter.count();
  }
  ASSERT_GE(steps, 3u);
  for (auto mode : kModes) {
    for (std::size_t n = 1; n <= steps; ++n) {
      SCOPED_TRACE(std::string(mode == FaultPlan::Mode::Once ? "error" : "crash") + " at operation " +
                   std::to_string(n) + " of " + std::to_string(steps));
      Harness h;
      copy_tree(fixture, h.data_dir());
      {
        FaultPlan plan(h.data_dir());
        plan.arm(n, mode);
        work(h);
      }
      h.restart();
      check(h);
    }
  }
}

TEST(JournalFaults, SetupReplay) {
  TempDir dir;
  const fs::path fixture = dir.path() / "data";
  make_vault(fixture, kPassword);
  fs::rename(fixture / "tavrilo.sqlite", fixture / "tavrilo.tmp");
  fs::rename(fixture / "security.json", fixture / "security.tmp");
  fs::remove_all(fixture / "attachments");
  fs::remove_all(fixture / "Backups");
  Intent intent;
  intent.id = new_uuid_v4();
  ASSERT_TRUE(write_intent(fixture, intent).placed);
  const std::vector<std::string> finished = {"Backups/", "attachments/", "security.json", "tavrilo.sqlite"};

  for_every_fault(
      fixture, [](Harness& h) { (void)h.call("app_get_status"); },
      [&](Harness& h) {
        EXPECT_EQ(vault_state(h), "LOCKED");
        EXPECT_EQ(testing::vault_entries(h.data_dir(), true), finished);
        // A second replay finds nothing to do and changes nothing.
        ASSERT_TRUE(apply_pending_operation(h.data_dir()).ok());
        EXPECT_EQ(testing::vault_entries(h.data_dir(), true), finished);
        EXPECT_TRUE(unlocks(h, kPassword));
      });
}

TEST(JournalFaults, RestoreCommitAndReplay) {
  TempDir dir;
  const fs::path live = dir.path() / "live";
  const fs::path backup = dir.path() / "backup";
  make_vault(live, kPassword);
  make_vault(backup, kBackupPassword);
  // Each vault's document has its row, as every stored document does (the
  // unlock keeps aside any file of the store that no row names).
  const auto add_row = [](const fs::path& vault, const char* password, const std::string& name,
                          const std::string& bytes) {
    auto conn = db::open_vault_database(vault / "tavrilo.sqlite", testing::data_key_of(vault, password));
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->execute_batch(
                        "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES "
                        "('cccccccc-cccc-4ccc-8ccc-cccccccccccc', 'C-1', 'C', 'n', 'n'); INSERT INTO attachments "
                        "(id, client_id, original_filename, stored_filename, relative_path, file_size_bytes, sha256, "
                        "created_at, updated_at) VALUES ('aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa', "
                        "'cccccccc-cccc-4ccc-8ccc-cccccccccccc', '" + name + "', '" + name + "', '" + name + "', " +
                        std::to_string(bytes.size()) + ", '" + sha256_hex(bytes) + "', 'n', 'n');")
                    .ok());
  };
  put(live / "attachments" / "old-doc", "old");
  add_row(live, kPassword, "old-doc", "old");
  add_row(backup, kBackupPassword, "new-doc", "new");
  fs::copy_file(backup / "tavrilo.sqlite", live / "tavrilo.restore.tmp");
  fs::copy_file(backup / "security.json", live / "security.restore.tmp");
  fs::create_directories(live / "attachments.restore.tmp");
  put(live / "attachments.restore.tmp" / "new-doc", "new");
  const DataKey live_key = testing::data_key_of(live, kPassword);

  for_every_fault(
      live,
      [](Harness& h) {
        (void)snapshot_and_commit_restore(h.data_dir() / "tavrilo.sqlite", h.data_dir() / "attachments", true);
      },
      [&](Harness& h) {
        const fs::path d = h.data_dir();
        ASSERT_EQ(vault_state(h), "LOCKED");
        EXPECT_FALSE(fs::exists(d / "vault-operation.json"));
        if (unlocks(h, kBackupPassword)) {
          // Restored: the replaced vault is whole in its snapshot and still opens.
          EXPECT_EQ(testing::slurp(d / "attachments" / "new-doc"), "new");
          std::vector<fs::path> snapshots;
          for (const auto& e : fs::directory_iterator(d / "EmergencySnapshots"))
            if (fs::exists(e.path() / "database.sqlite")) snapshots.push_back(e.path());
          ASSERT_EQ(snapshots.size(), 1u);
          EXPECT_EQ(testing::slurp(snapshots[0] / "attachments" / "old-doc"), "old");
          auto header = read_security_file(snapshots[0] / "security.json");
          ASSERT_TRUE(header.ok());
          auto key = unlock_with_password(header.value(), kPassword);
          ASSERT_TRUE(key.ok());
          EXPECT_TRUE(key.value() == live_key);
          EXPECT_TRUE(db::open_vault_database(snapshots[0] / "database.sqlite", key.value()).ok());
        } else {
          // Not committed: the live vault is untouched.
          EXPECT_TRUE(unlocks(h, kPassword));
          EXPECT_EQ(testing::slurp(d / "attachments" / "old-doc"), "old");
        }
      });
}

TEST(JournalFaults, DeleteAllReplay) {
  TempDir dir;
  const fs::path fixture = dir.path() / "data";
  make_vault(fixture, kPassword);
  put(fixture / "attachments" / "doc", "x");
  fs::create_directories(fixture / "logs");
  put(fixture / "logs" / "tavrilo.log", "log");
  ASSERT_TRUE(write_vault_delete_journal(fixture).ok());

  for_every_fault(
      fixture, [](Harness& h) { (void)h.call("app_get_status"); },
      [&](Harness& h) {
        EXPECT_EQ(vault_state(h), "EMPTY");
        EXPECT_TRUE(testing::vault_entries(h.data_dir(), true).empty());
        EXPECT_EQ(testing::slurp(h.data_dir() / "logs" / "tavrilo.log"), "log");
        testing::init_vault(h);
        EXPECT_EQ(vault_state(h), "UNLOCKED");
      });
}

}  // namespace
}  // namespace tavrilo
