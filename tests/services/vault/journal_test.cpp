// The operation journal and the delete-all journal: the record's strict form,
// the name checks, the data-folder states the status reports and repairs, and
// every replay made to fail at each file-system step.
#include "services/vault/journal.h"

#include <gtest/gtest.h>

#include "base/file_system.h"
#include "db/database.h"
#include "services/vault/delete_all.h"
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
using testing::init_vault;
using testing::kPassword;
using testing::names_in;
using testing::put;
using testing::slurp;
using testing::TempDir;
using testing::vault_state;

// Differs from kPassword, so the password that unlocks tells which of two vaults is live.
const char* kSecondPassword = "another long password";
// The exact bytes of a set-up record, without spaces and in a fixed key order. Tests compare
// against it and also derive their damaged records from it, so a change of format has to be made
// here too.
const std::string kSetupJournal =
    R"({"version":1,"id":"3f2b8c1e-9a4d-4e6f-b1c2-7d8e9f0a1b2c","kind":"Setup","database":"tavrilo.sqlite",)"
    R"("attachments":"attachments","had_attachments":false,"had_database":false,"had_security":false,)"
    R"("adopt_security":false})";

// Sets only the id. The other fields keep the defaults of Intent, which must therefore describe a
// set-up with the standard names and all flags false.
Intent setup_intent() {
  Intent i;
  i.id = "3f2b8c1e-9a4d-4e6f-b1c2-7d8e9f0a1b2c";
  return i;
}

TEST(IntentFormat, CompactFormAndStrictReader) {
  EXPECT_EQ(serialize_intent(setup_intent()), kSetupJournal);
  EXPECT_EQ(parse_intent(kSetupJournal).value(), setup_intent());
  ojson spaced = ojson::parse(kSetupJournal);
  // White space is free, both between tokens and after the record; the strictness below concerns
  // the content.
  EXPECT_EQ(parse_intent(spaced.dump(2) + "\n  ").value(), setup_intent());
  // Replaces or adds a single field and leaves the rest valid, so a refusal can be traced to that
  // one change.
  auto changed = [&](const char* key, ojson v) {
    ojson o = ojson::parse(kSetupJournal);
    o[key] = std::move(v);
    return o.dump();
  };
  ojson missing = ojson::parse(kSetupJournal);
  // A missing field is an error and does not fall back to the default that Intent has for it.
  missing.erase("adopt_security");
  std::string twice = kSetupJournal;
  // Position 1 is just behind the opening brace, so "kind" appears twice with the same value. A
  // lenient parser would accept that; this reader must not.
  twice.insert(1, R"("kind":"Setup",)");
  // Types are exact: 1.0 is not the integer 1, and 0 is not false. A byte order mark before the
  // record, text after it, or an array in its place is refused as well.
  for (const std::string& bad :
       {changed("extra", 1), missing.dump(), twice, changed("kind", "setup"), changed("version", -1),
        changed("version", 1.0), changed("had_database", 0), changed("id", 5), "\xEF\xBB\xBF" + kSetupJournal,
        kSetupJournal + "x", std::string("[]")}) {
    auto r = parse_intent(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().code(), "VAULT_INCOMPLETE");
  }
}

TEST(JournalNames, OnlyPlainComponentsWithoutControlCharacters) {
  // "..x" passes because only the whole names "." and ".." are special, not a name that begins
  // with dots.
  for (const char* good : {"tavrilo.sqlite", "attachments", "ملف", "a b", "..x"})
    EXPECT_TRUE(validate_journal_name(good).ok()) << good;
  // The length is given because the text holds a NUL: 7 characters, the NUL and 7 more make 15.
  // Without it the string would end after "tavrilo".
  const std::string with_nul("tavrilo\0.sqlite", 15);
  // The last two names hold U+0085 and U+009F, control characters that take two bytes in UTF-8, so
  // a check of single bytes below 0x20 would miss them. The literal is split before "b" because b
  // is a hex digit and would be read as part of the escape.
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "/", "a:b", "a\\b", with_nul,
                                                         "a\x01", "a\tb", "a\nb", "a\x7f", "a\xC2\x85" "b",
                                                         "a\xC2\x9F"}) {
    auto r = validate_journal_name(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().code(), "VAULT_INCOMPLETE");
  }
  EXPECT_EQ(journal_entry_name("/data/tavrilo.sqlite").value(), "tavrilo.sqlite");
  // The byte 0xff cannot occur in UTF-8, so this name is refused, and a root path has no last
  // component to take.
  EXPECT_FALSE(journal_entry_name("/data/bad\xff name").ok());
  EXPECT_FALSE(journal_entry_name("/").ok());
}

TEST(RenameIfExists, Table) {
  TempDir d;
  const fs::path a = d.path() / "a", b = d.path() / "b";
  EXPECT_EQ(rename_if_exists(a, b).error().code(), "VAULT_INCOMPLETE");  // both missing
  put(b, "done");
  // Source gone and target present means that an earlier run made this move. Counting it as
  // success is what lets a replay pass over finished steps.
  EXPECT_TRUE(rename_if_exists(a, b).ok());  // already moved
  put(a, "new");
  // With both present there is no telling which one is right, so the move stops and leaves the two
  // files as they were.
  EXPECT_EQ(rename_if_exists(a, b).error().code(), "VAULT_INCOMPLETE");  // both present: nothing overwritten
  EXPECT_EQ(slurp(b), "done");
  fs::remove(b);
  EXPECT_TRUE(rename_if_exists(a, b).ok());
  EXPECT_EQ(slurp(b), "new");
}

TEST(WriteIntent, CreateNewHoldsAndAPartialTemporaryNeverCounts) {
  TempDir d;
  ASSERT_TRUE(write_intent(d.path(), setup_intent()).status.ok());
  Intent other = setup_intent();
  // The second record differs from the first, so the comparison below would show if it had
  // replaced it.
  other.kind = JournalKind::Restore;
  auto second = write_intent(d.path(), other);
  EXPECT_FALSE(second.placed);
  EXPECT_EQ(second.status.error().code(), "OPERATION_FAILED");
  EXPECT_EQ(slurp(d.path() / "vault-operation.json"), kSetupJournal);
  // The refused write must also clear away its own temporary.
  EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"vault-operation.json"});

  // A crash in the middle of the write leaves at most the temporary, which the
  // next replay removes; the journal itself never appears partly written.
  TempDir e;
  {
    FaultPlan plan(e.path());
    plan.arm(2, FaultPlan::Mode::Crash);  // the write after the temporary's creation
    EXPECT_FALSE(write_intent(e.path(), setup_intent()).placed);
  }
  EXPECT_FALSE(fs::exists(e.path() / "vault-operation.json"));
  // Only the final name counts as pending; the temporary alone does not make the vault look
  // interrupted.
  EXPECT_FALSE(is_vault_operation_pending(e.path()));
  ASSERT_TRUE(fs::exists(e.path() / "vault-operation.json.tmp"));
  // A shorter file shows that the crash really hit in the middle of the write and not before or
  // after it.
  EXPECT_LT(slurp(e.path() / "vault-operation.json.tmp").size(), kSetupJournal.size());
  EXPECT_TRUE(apply_pending_operation(e.path()).ok());
  EXPECT_TRUE(names_in(e.path()).empty());
}

// A locked vault made through the dispatcher, kept as a template folder.
struct VaultTemplate {
  // Owns the folder that "data" points into, so the template must outlive each copy made from it.
  TempDir dir;
  fs::path data;
  // Uses EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
  // constructor.
  VaultTemplate(const char* password = kPassword) {
    Harness h;
    init_vault(h, password);
    // Locking comes before the copy, so the files are taken while no session is open on them.
    EXPECT_TRUE(h.call("app_lock").ok);
    data = dir.path() / "data";
    copy_tree(h.data_dir(), data);
  }
};

// A harness whose data folder starts as a copy of `from`.
std::unique_ptr<Harness> harness_with(const fs::path& from) {
  auto h = std::make_unique<Harness>();
  // Each caller gets its own copy and may damage it without changing the template for the next
  // case.
  copy_tree(from, h->data_dir());
  return h;
}

// The set-up journal just placed: every item still under its temporary name.
void make_setup_journal_state(const fs::path& data) {
  // Puts the finished files back under the names they have before the replay moves them, so they
  // are real vault files and can still be unlocked afterwards.
  fs::rename(data / "tavrilo.sqlite", data / "tavrilo.tmp");
  fs::rename(data / "security.json", data / "security.tmp");
  // The record says there were no attachments before, so the replay is expected to create this
  // folder and Backups itself.
  fs::remove_all(data / "attachments");
  fs::remove_all(data / "Backups");
  put(data / "vault-operation.json", kSetupJournal);
}

TEST(VaultStatusStates, FixtureFoldersGiveTheirStatusAndRepairs) {
  // One template serves the whole test, which spares a new set-up for each state; blocks that need
  // a vault copy it.
  VaultTemplate vault;
  {
    Harness h;  // nothing at all: the data folder is made
    fs::remove_all(h.data_dir());
    EXPECT_EQ(h.call("app_get_status").value,
              ojson::parse(R"({"initialized":false,"unlocked":false,"vaultState":"EMPTY"})"));
    EXPECT_TRUE(fs::is_directory(h.data_dir()));
  }
  {
    Harness h;  // only logs and foreign files: still empty
    fs::create_directories(h.data_dir() / "logs");
    put(h.data_dir() / "notes.txt", "x");
    EXPECT_EQ(vault_state(h), "EMPTY");
  }
  {
    // Set-up temporaries without a journal: what a set-up killed before its journal
    // leaves. Nothing in them reached the user, so the vault reads as empty (the
    // status leaves them alone) and a new set-up clears them and succeeds.
    Harness h;
    put(h.data_dir() / "tavrilo.tmp", "db");
    put(h.data_dir() / "security.tmp", "sec");
    EXPECT_EQ(vault_state(h), "EMPTY");
    EXPECT_EQ(testing::vault_entries(h.data_dir()), (std::vector<std::string>{"security.tmp", "tavrilo.tmp"}));
    EXPECT_FALSE(init_vault(h).empty());
    EXPECT_EQ(vault_state(h), "UNLOCKED");
  }
  {
    Harness h;  // ...but a temporary beside anything else of a vault is incomplete, untouched
    put(h.data_dir() / "tavrilo.tmp", "db");
    put(h.data_dir() / "security.json", "{}");
    EXPECT_EQ(vault_state(h), "INCOMPLETE");
    // The command is called directly so that the code of its refusal can be read.
    const ojson input = {{"input", {{"password", kPassword}, {"fullName", "Mona"}, {"language", "ar"}}}};
    EXPECT_EQ(testing::error_code(h.call("app_initialize", input)), "ALREADY_INITIALIZED");
    EXPECT_EQ(testing::vault_entries(h.data_dir()), (std::vector<std::string>{"security.json", "tavrilo.tmp"}));
  }
  {
    auto h = harness_with(vault.data);  // a zero-length database beside a good header, session open
    ASSERT_TRUE(h->call("app_unlock", {{"password", kPassword}}).ok);
    // The file is emptied while the session is open. The status has to look at the folder again
    // and close the session, not answer from what it knew at the unlock.
    put(h->data_dir() / "tavrilo.sqlite", "");
    EXPECT_EQ(h->call("app_get_status").value,
              ojson::parse(R"({"initialized":true,"unlocked":false,"vaultState":"INCOMPLETE"})"));
    EXPECT_FALSE(h->state().is_unlocked());
  }
  {
    auto h = harness_with(vault.data);  // only security.previous: put back
    fs::rename(h->data_dir() / "security.json", h->data_dir() / "security.previous");
    EXPECT_EQ(vault_state(*h), "LOCKED");
    EXPECT_TRUE(fs::exists(h->data_dir() / "security.json"));
    EXPECT_FALSE(fs::exists(h->data_dir() / "security.previous"));
  }
  {
    auto h = harness_with(vault.data);  // both: the previous copy goes, the live one is used
    put(h->data_dir() / "security.previous", "old");
    EXPECT_EQ(vault_state(*h), "LOCKED");
    EXPECT_FALSE(fs::exists(h->data_dir() / "security.previous"));
    EXPECT_TRUE(h->call("app_unlock", {{"password", kPassword}}).ok);
  }
  {
    auto h = harness_with(vault.data);  // set-up journal whose first move was made
    make_setup_journal_state(h->data_dir());
    // Leaves the replay half done: the database has its final name, the header is still
    // security.tmp. The first move must be taken as made and the second carried out.
    fs::rename(h->data_dir() / "tavrilo.tmp", h->data_dir() / "tavrilo.sqlite");
    EXPECT_EQ(vault_state(*h), "LOCKED");
    EXPECT_EQ(testing::vault_entries(h->data_dir()),
              (std::vector<std::string>{"Backups", "attachments", "security.json", "tavrilo.sqlite"}));
    // After a restart the journal is gone, so the same answer now comes from the finished folder
    // alone.
    h->restart();
    EXPECT_EQ(vault_state(*h), "LOCKED");
    EXPECT_TRUE(h->call("app_unlock", {{"password", kPassword}}).ok);
  }
  {
    auto h = harness_with(vault.data);  // a partial journal temporary from a crash: removed, ignored
    // Twenty characters of the record, as a write cut short would leave them. The vault beside
    // them is whole, so the state must be LOCKED and not INTERRUPTED.
    put(h->data_dir() / "vault-operation.json.tmp", kSetupJournal.substr(0, 20));
    put(h->data_dir() / "vault-delete.json.tmp", "{\"vers");
    EXPECT_EQ(vault_state(*h), "LOCKED");
    EXPECT_FALSE(fs::exists(h->data_dir() / "vault-operation.json.tmp"));
    EXPECT_FALSE(fs::exists(h->data_dir() / "vault-delete.json.tmp"));
  }
}

TEST(VaultStatusStates, UnusableJournalsReadAsInterruptedAndLock) {
  VaultTemplate vault;
  auto journal_with = [](const char* key, ojson value) {
    ojson o = ojson::parse(kSetupJournal);
    o[key] = std::move(value);
    return o.dump();
  };
  // The first entry is a valid record padded to 65537 bytes, one more than 64 KiB; trailing spaces
  // are otherwise allowed, so its size alone is at fault. In the entry with a NUL, the length 9 is
  // 7 characters, the NUL and the x. The rest break one rule each: an unknown field, version, id,
  // a name that is not plain, or a record cut short.
  std::vector<std::string> bad = {
      kSetupJournal + std::string(65537 - kSetupJournal.size(), ' '),
      journal_with("extra", true),
      journal_with("version", 2),
      journal_with("id", "not-a-uuid"),
      journal_with("database", ".."),
      journal_with("database", "a\\b"),
      journal_with("database", std::string("tavrilo\0x", 9)),
      journal_with("attachments", "att\x01"),
      journal_with("database", "other.sqlite"),  // a set-up with names not its own
      "{\"version\":1",                        // partial
  };
  for (const std::string& text : bad) {
    auto h = harness_with(vault.data);
    // The session is opened before the journal appears, so that the check after the status call
    // proves it was closed.
    ASSERT_TRUE(h->call("app_unlock", {{"password", kPassword}}).ok);
    put(h->data_dir() / "vault-operation.json", text);
    EXPECT_EQ(h->call("app_get_status").value,
              ojson::parse(R"({"initialized":true,"unlocked":false,"vaultState":"INTERRUPTED"})"))
        << text.substr(0, 200);
    EXPECT_FALSE(h->state().is_unlocked());
    Reply unlock = h->call("app_unlock", {{"password", kPassword}});
    // The two calls name the problem differently: the status reports INTERRUPTED, while the unlock
    // passes on the reader's VAULT_INCOMPLETE.
    EXPECT_EQ(testing::error_code(unlock), "VAULT_INCOMPLETE") << text.substr(0, 200);
    // A record that cannot be understood must not move or remove anything, so the database stays
    // where it was.
    EXPECT_TRUE(fs::exists(h->data_dir() / "tavrilo.sqlite"));
  }
}

// Restore staging: vault B's database and header placed beside live vault A.
void stage_restore_of(const fs::path& data, const fs::path& backup_data) {
  // The staged items lie in the live data folder under the names that the commit looks for.
  // Database and header must come from the same vault, because the header's envelope holds the key
  // that opens the database.
  fs::copy_file(backup_data / "tavrilo.sqlite", data / "tavrilo.restore.tmp");
  fs::copy_file(backup_data / "security.json", data / "security.restore.tmp");
  fs::create_directories(data / "attachments.restore.tmp");
  put(data / "attachments.restore.tmp" / "doc-1", "document");
}

std::vector<std::string> snapshot_names(const fs::path& data) {
  std::vector<std::string> out;
  // A snapshot id is a UUID of 36 characters, and the slash makes 37. The entry of the id folder
  // itself is just that prefix, so it becomes the empty string that heads the expected lists.
  for (const auto& n : names_in(data / "EmergencySnapshots", true))
    out.push_back(n.size() >= 37 ? n.substr(37) : n);  // drop "<id>/"
  return out;
}

std::string error_code_of_unlock(Harness& h, const char* password) {
  Reply r = h.call("app_unlock", {{"password", password}});
  // Success is the empty string, so one comparison covers both outcomes.
  return r.ok ? "" : testing::error_code(r);
}

TEST(RestoreJournal, RollsForwardOnceAndAReplayChangesNothing) {
  VaultTemplate a;
  VaultTemplate b(kSecondPassword);
  auto h = harness_with(a.data);
  // A file found only in the live vault: afterwards it must be in the snapshot and no longer in
  // the live folder.
  put(h->data_dir() / "attachments" / "old-doc", "old");
  stage_restore_of(h->data_dir(), b.data);
  const fs::path data = h->data_dir();
  // The last argument says that the staged header is adopted along with the database; false keeps
  // the live header.
  auto committed = snapshot_and_commit_restore(data / "tavrilo.sqlite", data / "attachments", true);
  ASSERT_TRUE(committed.ok()) << committed.error().code() << committed.error().display();
  const auto after = testing::vault_entries(data, true);
  EXPECT_EQ(snapshot_names(data), (std::vector<std::string>{"", "attachments/", "attachments/old-doc",
                                                            "database.sqlite", "security.json"}));
  EXPECT_EQ(slurp(data / "attachments" / "doc-1"), "document");
  // The commit has already removed its journal, so this call finds nothing pending and the listing
  // must not change.
  ASSERT_TRUE(apply_pending_operation(data).ok());
  EXPECT_EQ(testing::vault_entries(data, true), after);
  // The old password has to fail and the second one work, which shows that header and database
  // were exchanged together.
  EXPECT_EQ(error_code_of_unlock(*h, kPassword), "INVALID_PASSWORD");
  EXPECT_EQ(error_code_of_unlock(*h, kSecondPassword), "");
}

TEST(RestoreJournal, KeepingTheHeaderCopiesItIntoTheSnapshot) {
  VaultTemplate a;
  auto h = harness_with(a.data);
  const fs::path data = h->data_dir();
  // Only the database and the attachments are staged. The database is this vault's own, so the
  // header that stays still opens it.
  fs::copy_file(data / "tavrilo.sqlite", data / "tavrilo.restore.tmp");
  fs::create_directories(data / "attachments.restore.tmp");
  const std::string header = slurp(data / "security.json");
  ASSERT_TRUE(snapshot_and_commit_restore(data / "tavrilo.sqlite", data / "attachments", false).ok());
  // The snapshot must hold a header as well, or its database could not be opened later. It is a
  // copy here, since the live file remains in use.
  EXPECT_EQ(snapshot_names(data),
            (std::vector<std::string>{"", "attachments/", "database.sqlite", "security.json"}));
  EXPECT_EQ(slurp(data / "security.json"), header);
  EXPECT_EQ(error_code_of_unlock(*h, kPassword), "");
}

TEST(RestoreJournal, MissingStagedDatabaseLeavesTheLiveOneInPlace) {
  VaultTemplate a;
  auto h = harness_with(a.data);
  const fs::path data = h->data_dir();
  // A restore record with nothing staged behind it; the flags say that the live database,
  // attachments and header exist and would have to be moved aside.
  Intent intent;
  intent.id = "0b5e1c2a-8f43-4a5e-9d7a-3c1e2b4f6a70";
  intent.kind = JournalKind::Restore;
  intent.had_database = true;
  intent.had_attachments = true;
  intent.had_security = true;
  ASSERT_TRUE(write_intent(data, intent).placed);
  // The replay must notice the missing staged database before it moves the live one, or the folder
  // would be left with no database at all.
  EXPECT_EQ(apply_pending_operation(data).error().code(), "VAULT_INCOMPLETE");
  // The journal stays after the failed replay, so the status keeps reporting the interruption.
  EXPECT_EQ(vault_state(*h), "INTERRUPTED");
  EXPECT_TRUE(fs::exists(data / "tavrilo.sqlite"));
  EXPECT_FALSE(fs::exists(data / "EmergencySnapshots" / intent.id / "database.sqlite"));
}

}  // namespace
}  // namespace tavrilo
