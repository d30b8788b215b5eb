// The connection the session keeps for the record commands, seen through the
// dispatcher: every lock closes it, a replaced or vanished database file is
// noticed at the next command as a fresh open would notice it, the operations
// that swap or remove the file close it first, and a password change leaves the
// session working while the old password stops opening the vault.
#include "services/session_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "db/database.h"
#include "state/app_state.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::error_code;
using testing::Harness;
using testing::init_vault;
using testing::kPassword;
using testing::make_client;
using testing::unlock_code;

const char* kChangedPassword = "a brand new password";

fs::path database(Harness& h) { return h.data_dir() / "tavrilo.sqlite"; }

// The names client_list answers, or the error code when it fails.
std::vector<std::string> client_names(Harness& h) {
  Reply r = h.call("client_list", {{"input", ojson::object()}});
  if (!r.ok) return {"error " + error_code(r)};
  std::vector<std::string> names;
  for (const auto& c : r.value) names.push_back(c["fullName"].get<std::string>());
  return names;
}

bool kept(Harness& h) { return h.state().kept_connection.holds_connection(); }

// How many statements the connection the next command gets keeps compiled
// (-1: it would get one of its own). Asked between commands, from the test.
long kept_statements(Harness& h) {
  auto session = open_session_database(h.application().app());
  if (!session.ok() || !session->is_kept()) return -1;
  return static_cast<long>((*session)->kept_statement_count());
}

// Returns once a file written now in the file's folder gets a later time than
// the file's last write: a change made after that gives the file another
// stamp, the same size notwithstanding.
void wait_past_last_write_of(const fs::path& file) {
  const fs::file_time_type written = fs::last_write_time(file);
  const fs::path probe = file.parent_path() / "clock-probe";
  do {
    std::this_thread::yield();
    fs::remove(probe);
    std::ofstream(probe).close();
  } while (fs::last_write_time(probe) <= written);
  fs::remove(probe);
}

TEST(KeptConnection, EveryLockClosesItAndTheNextSessionOpensItsOwn) {
  Harness h;
  init_vault(h);
  make_client(h, "1", "Mona");
  EXPECT_EQ(client_names(h), std::vector<std::string>{"Mona"});
  EXPECT_TRUE(kept(h));

  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_FALSE(kept(h));
  EXPECT_EQ(client_names(h), std::vector<std::string>{"error APP_LOCKED"});
  EXPECT_FALSE(kept(h));

  ASSERT_EQ(unlock_code(h, kPassword), "");
  make_client(h, "2", "Adel");
  EXPECT_EQ(client_names(h), (std::vector<std::string>{"Adel", "Mona"}));
  EXPECT_TRUE(kept(h));
}

// The unlock's own connection goes on as the session's: a lock right after it
// closes it, an unlock that finds the slot busy closes its own as before, and a
// wrong password leaves the session's connection and data as they were.
TEST(KeptConnection, TheUnlockHandsItsConnectionToTheSession) {
  Harness h;
  init_vault(h);
  make_client(h, "1", "Mona");
  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_FALSE(kept(h));

  ASSERT_EQ(unlock_code(h, kPassword), "");
  EXPECT_TRUE(kept(h));
  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_FALSE(kept(h));
  EXPECT_EQ(client_names(h), std::vector<std::string>{"error APP_LOCKED"});

  ASSERT_EQ(unlock_code(h, kPassword), "");
  {
    // Stands for a command on the kept connection while the vault is unlocked again.
    KeptConnectionSlot::Use busy = h.state().kept_connection.try_use();
    ASSERT_TRUE(busy);
    ASSERT_EQ(unlock_code(h, kPassword), "");
    make_client(h, "2", "Adel");
  }
  EXPECT_EQ(client_names(h), (std::vector<std::string>{"Adel", "Mona"}));
  EXPECT_TRUE(kept(h));

  EXPECT_EQ(unlock_code(h, "not the password at all"), "INVALID_PASSWORD");
  EXPECT_TRUE(kept(h));
  EXPECT_EQ(client_names(h), (std::vector<std::string>{"Adel", "Mona"}));
}

// A lock that comes in while the unlock hands its connection over wins: the
// connection is closed when the vault is locked or the session it was opened
// for has ended, and kept only for the session still current.
TEST(KeptConnection, AConnectionHandedOverAfterALockIsClosed) {
  struct Case {
    const char* name;
    bool locked;
    std::uint64_t generation_back;  // how many sessions before the current one
    bool kept;
  };
  const Case cases[] = {
      {"locked", true, 0, false},
      {"a later session", false, 1, false},
      {"the current session", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    init_vault(h);
    ASSERT_TRUE(h.call("app_lock").ok);
    if (!c.locked) {
      ASSERT_EQ(unlock_code(h, kPassword), "");
    }
    h.state().kept_connection.drop_now();
    auto conn = db::open_vault_database(database(h), testing::data_key_of(h.data_dir()));
    ASSERT_TRUE(conn.ok());
    keep_unlock_connection(h.application().app(), std::move(conn).value(),
                           h.state().current_generation() - c.generation_back);
    EXPECT_EQ(kept(h), c.kept);
  }
}

TEST(KeptConnection, ALockWhileACommandHoldsItClosesItWhenThatCommandEnds) {
  Harness h;
  init_vault(h);
  EXPECT_EQ(client_names(h), std::vector<std::string>{});
  ASSERT_TRUE(kept(h));
  {
    // Stands for a command in the middle of its work on the kept connection.
    KeptConnectionSlot::Use busy = h.state().kept_connection.try_use();
    ASSERT_TRUE(busy);
    // Another command meanwhile opens one of its own rather than waiting.
    make_client(h, "1", "Mona");
    EXPECT_EQ(client_names(h), std::vector<std::string>{"Mona"});
    // The lock does not wait for the busy command either.
    ASSERT_TRUE(h.call("app_lock").ok);
    EXPECT_TRUE(busy.held() != nullptr);
  }
  EXPECT_FALSE(kept(h));
}

// Whatever happened to the file between two commands of one session, the
// second one sees the file as it is now, never what the kept connection holds.
TEST(KeptConnection, TheFileAsItIsNowAnswersTheNextCommand) {
  struct Case {
    const char* name;
    void (*change)(const fs::path& db, const fs::path& earlier_copy);
    std::vector<std::string> answer;
  };
  const Case cases[] = {
      {"replaced by an earlier copy",
       [](const fs::path& db, const fs::path& copy) { fs::rename(copy, db); },
       {"Mona"}},
      {"removed", [](const fs::path& db, const fs::path&) { fs::remove(db); }, {"error VAULT_MISSING"}},
      {"replaced by an empty file",
       [](const fs::path& db, const fs::path&) {
         fs::remove(db);
         std::ofstream(db).close();
       },
       {"error VAULT_INCOMPLETE"}},
      {"emptied in place", [](const fs::path& db, const fs::path&) { fs::resize_file(db, 0); },
       {"error VAULT_INCOMPLETE"}},
      {"overwritten in place past its first page",
       [](const fs::path& db, const fs::path&) {
         // Past the file system's timestamp tick, as a program changing the
         // file after the command would be.
         wait_past_last_write_of(db);
         std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4096);
         file << std::string(static_cast<std::size_t>(fs::file_size(db)) - 4096, 'x');
       },
       {"error OPERATION_FAILED"}},
      {"replaced by something else",
       [](const fs::path& db, const fs::path&) {
         fs::remove(db);
         std::ofstream(db) << std::string(8192, 'x');
       },
       {"error VAULT_CORRUPT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    init_vault(h);
    make_client(h, "1", "Mona");
    const fs::path copy = h.app_dir() / "earlier.sqlite";
    fs::copy_file(database(h), copy);
    make_client(h, "2", "Adel");
    ASSERT_EQ(client_names(h), (std::vector<std::string>{"Adel", "Mona"}));
    ASSERT_TRUE(kept(h));

    c.change(database(h), copy);
    EXPECT_EQ(client_names(h), c.answer);
  }
}

TEST(KeptConnection, ARestoreClosesItAndTheRestoredFileAnswers) {
  Harness h;
  init_vault(h);
  make_client(h, "1", "Before");
  Reply backup = h.call("backup_create", {{"stamp", "2026-01-02-03-04-05"}});
  ASSERT_TRUE(backup.ok) << backup.value.dump();
  make_client(h, "2", "After");
  ASSERT_EQ(client_names(h), (std::vector<std::string>{"After", "Before"}));
  ASSERT_TRUE(kept(h));

  h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {h.data_dir() / "Backups" / backup.value.get<std::string>()}});
  Reply selected = h.call("backup_select_for_restore");
  ASSERT_TRUE(selected.ok) << selected.value.dump();
  Reply prepared = h.call("backup_prepare_restore", {{"token", selected.value["token"]}, {"credential", nullptr}});
  ASSERT_TRUE(prepared.ok) << prepared.value.dump();
  Reply committed = h.call("backup_commit_restore", {{"token", prepared.value["token"]}});
  ASSERT_TRUE(committed.ok) << committed.value.dump();
  EXPECT_FALSE(kept(h));

  ASSERT_EQ(unlock_code(h, kPassword), "");
  EXPECT_EQ(client_names(h), std::vector<std::string>{"Before"});
}

TEST(KeptConnection, DeletingEverythingClosesItAndTheNewVaultStartsEmpty) {
  Harness h;
  init_vault(h);
  make_client(h, "1", "Mona");
  ASSERT_EQ(client_names(h), std::vector<std::string>{"Mona"});
  ASSERT_TRUE(kept(h));

  Reply preview = h.call("deletion_preview", {{"target", {{"kind", "all"}}}});
  ASSERT_TRUE(preview.ok) << preview.value.dump();
  Reply deleted = h.call("deletion_commit", {{"input", {{"target", {{"kind", "all"}}},
                                                        {"token", preview.value["token"]},
                                                        {"backupFirst", false}}}});
  ASSERT_TRUE(deleted.ok) << deleted.value.dump();
  EXPECT_FALSE(kept(h));
  EXPECT_FALSE(fs::exists(database(h)));

  init_vault(h, kChangedPassword);
  EXPECT_EQ(client_names(h), std::vector<std::string>{});
}

TEST(KeptConnection, APasswordChangeKeepsTheSessionWorkingAndTheOldPasswordNoLongerOpens) {
  Harness h;
  init_vault(h);
  make_client(h, "1", "Mona");
  ASSERT_EQ(client_names(h), std::vector<std::string>{"Mona"});

  Reply changed = h.call("app_change_password", {{"currentPassword", kPassword}, {"newPassword", kChangedPassword}});
  ASSERT_TRUE(changed.ok) << changed.value.dump();
  make_client(h, "2", "Adel");
  EXPECT_EQ(client_names(h), (std::vector<std::string>{"Adel", "Mona"}));

  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_EQ(unlock_code(h, kPassword), "INVALID_PASSWORD");
  EXPECT_EQ(client_names(h), std::vector<std::string>{"error APP_LOCKED"});
  ASSERT_EQ(unlock_code(h, kChangedPassword), "");
  EXPECT_EQ(client_names(h), (std::vector<std::string>{"Adel", "Mona"}));
}

// The kept connection keeps its statements compiled across commands: each
// command sees the data as it is now, and every new connection (a lock and an
// unlock, a password change, a restored file) starts without them.
TEST(KeptConnection, ItsStatementsServeTheSessionAndGoWithIt) {
  Harness h;
  init_vault(h);
  const std::string id = make_client(h, "1", "Mona");
  auto name = [&] {
    Reply r = h.call("client_get", {{"id", id}});
    return r.ok ? r.value["fullName"].get<std::string>() : "error " + error_code(r);
  };
  auto rename = [&](const char* full_name) {
    Reply r = h.call("client_update", {{"input", {{"id", id}, {"internalNumber", "1"}, {"fullName", full_name}}}});
    EXPECT_TRUE(r.ok) << r.value.dump();
  };
  EXPECT_EQ(name(), "Mona");
  const long after_first = kept_statements(h);
  EXPECT_GT(after_first, 0);
  EXPECT_EQ(name(), "Mona");
  EXPECT_EQ(kept_statements(h), after_first) << "the same statements again";

  // A write through the session, then one through another connection to the file.
  rename("Mona Said");
  EXPECT_EQ(name(), "Mona Said");
  {
    KeptConnectionSlot::Use busy = h.state().kept_connection.try_use();  // the next command opens its own
    ASSERT_TRUE(busy);
    rename("Mona Adel");
  }
  EXPECT_EQ(name(), "Mona Adel");

  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_EQ(unlock_code(h, kPassword), "");
  EXPECT_EQ(kept_statements(h), 0) << "the unlock's connection, with none of the last session's";
  EXPECT_EQ(name(), "Mona Adel");
  EXPECT_GT(kept_statements(h), 0);

  Reply changed = h.call("app_change_password", {{"currentPassword", kPassword}, {"newPassword", kChangedPassword}});
  ASSERT_TRUE(changed.ok) << changed.value.dump();
  EXPECT_EQ(kept_statements(h), 0) << "opened again for the new session";
  EXPECT_EQ(name(), "Mona Adel");
}

}  // namespace
}  // namespace tavrilo
