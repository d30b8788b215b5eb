// Restoring a backup as the page does it: backup_select_for_restore,
// backup_prepare_restore, backup_commit_restore and backup_cancel_restore
// through the dispatcher, against real vaults: which password opens the
// restored vault, what a staged database must prove, what is left on disk
// after every failure, and every file-system step of the whole restore made to
// fail as an error and as a crash.
#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <mutex>
#include <set>

#include "backup/format.h"
#include "backup/reader.h"
#include "backup/restore.h"
#include "backup/writer.h"
#include "base/file_system.h"
#include "db/database.h"
#include "services/vault/crypto.h"
#include "services/vault/security_file.h"
#include "support/backup_fixture.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/special_files.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::add_document;
using testing::error_code;
using testing::FaultPlan;
using testing::Harness;
using testing::init_vault;
using testing::kPassword;
using testing::kStamp;
using testing::names_in;
using testing::put;
using testing::slurp;
using testing::vault_state;

// Both differ from the fixture's usual password, so an unlock that works tells which password the
// restored vault took over.
const char* kOtherOfficePassword = "the other office's password";
const char* kRestorePassword = "a brand new password";

// Answers the path built from the name the command replies with. When the backup fails, the
// expectation records it and the path ends in "missing", because an error reply has no name to
// read.
fs::path make_backup(Harness& h) {
  Reply r = h.call("backup_create", {{"stamp", kStamp}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  return h.data_dir() / "Backups" / (r.ok ? r.value.get<std::string>() : std::string("missing"));
}

// The dialog answer must be queued before the call, since the command takes it while it runs. With
// nothing queued the command answers OPERATION_CANCELLED, which one test below uses.
Reply select(Harness& h, const fs::path& file) {
  h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {file}});
  return h.call("backup_select_for_restore");
}

// Unwraps the selection token. A refused selection is recorded as a failure and gives an empty
// token, so the caller goes on to its own checks instead of reading a field of an error reply.
std::string select_token(Harness& h, const fs::path& file) {
  Reply r = select(h, file);
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.ok ? r.value["token"].get<std::string>() : "";
}

// Without a credential the command gets JSON null, which asks it to use the key of the open
// session. That works only for a backup of the vault that is unlocked.
Reply prepare(Harness& h, const std::string& token, const ojson& credential = nullptr) {
  return h.call("backup_prepare_restore", {{"token", token}, {"credential", credential}});
}

Reply commit(Harness& h, const std::string& token) { return h.call("backup_commit_restore", {{"token", token}}); }

ojson password_credential(const std::string& secret) { return {{"kind", "password"}, {"secret", secret}}; }
// The confirmation travels with the new password because the command itself compares the two, so a
// test can send a pair that differs.
ojson recovery_credential(const std::string& key, const std::string& password, const std::string& confirm) {
  return {{"kind", "recoveryKey"}, {"secret", key}, {"newPassword", password}, {"confirmPassword", confirm}};
}

// Data-folder entries that only a restore in progress (or a crash) leaves.
std::vector<std::string> restore_leftovers(const fs::path& data_dir) {
  // Discarded folders are removed in the background. Without this wait a folder still being
  // deleted would be reported as a leftover now and then.
  files::wait_for_discards();
  std::vector<std::string> out;
  for (const auto& n : names_in(data_dir))
    if (n.starts_with(".prepared-") || n.starts_with(".discarded-") || n.starts_with(".backup-") ||
        n.find(".restore.tmp") != std::string::npos || n == "vault-operation.json")
      out.push_back(n);
  return out;
}

// Does not wait for discards, unlike restore_leftovers. A dropped preparation must therefore have
// lost its ".prepared-" name by the time the command answers, even if its contents are still being
// deleted.
std::vector<std::string> staging_folders(const fs::path& data_dir) {
  std::vector<std::string> out;
  for (const auto& n : names_in(data_dir))
    if (n.starts_with(".prepared-")) out.push_back(n);
  return out;
}

// The stored names the database lists, and the store folder's files.
struct Documents {
  std::set<std::string> rows;
  std::set<std::string> files;
};
// Reads the two sides separately, the rows through a connection of its own and the files from the
// folder. A file without a row or a row without a file then shows up as a difference between the
// sets.
Documents documents(const fs::path& data_dir, const DataKey& key) {
  Documents d;
  auto conn = db::open_vault_database(data_dir / "tavrilo.sqlite", key);
  EXPECT_TRUE(conn.ok());
  // ASSERT cannot be used in a function that returns a value, so a database that does not open is
  // recorded and answered as two empty sets.
  if (!conn.ok()) return d;
  auto st = conn->prepare("SELECT relative_path FROM attachments");
  while (st->step().value()) d.rows.insert(st->column_text(0));
  // A vault without a store folder counts as one with no files, as iterating a folder that does
  // not exist would throw.
  if (fs::exists(data_dir / "attachments"))
    for (const auto& e : fs::directory_iterator(data_dir / "attachments")) d.files.insert(e.path().filename());
  return d;
}

// An empty string means that no client row was found, which no test expects as a name.
std::string client_name(const fs::path& data_dir, const DataKey& key) {
  auto conn = db::open_vault_database(data_dir / "tavrilo.sqlite", key);
  auto st = conn->query_row("SELECT full_name FROM clients LIMIT 1", AppError(ErrorKind::ClientNotFound));
  return st.ok() ? st->column_text(0) : "";
}

// Writes straight to the database file, past the dispatcher, so the key has to be that of the
// vault in data_dir.
void rename_client(const fs::path& data_dir, const DataKey& key, const std::string& name) {
  auto conn = db::open_vault_database(data_dir / "tavrilo.sqlite", key);
  ASSERT_TRUE(conn->execute("UPDATE clients SET full_name = ?1", name).ok());
}

// A success also opens a session. Tests use it both as a check and as the step that lets the next
// commands run.
bool unlocks(Harness& h, const std::string& password) {
  return h.call("app_unlock", {{"password", password}}).ok;
}

// Another office: its own vault and data key, a document of its own, and a
// password of its own (given after the document was added, as the document
// fixture opens vaults with the usual password). Answers its recovery key.
std::string other_office(Harness& h) {
  // The recovery key is taken before the password changes and still opens the vault afterwards,
  // because the change leaves the recovery envelope usable. The decision table test relies on
  // that.
  const std::string recovery = init_vault(h);
  add_document(h, "other.pdf", "the other office's document");
  Reply changed = h.call("app_change_password", {{"currentPassword", kPassword}, {"newPassword", kOtherOfficePassword}});
  EXPECT_TRUE(changed.ok) << changed.value.dump();
  return recovery;
}

// An unlocked vault with one document and a backup of it, then changed: a
// second document and a renamed client that only the live vault has.
struct ChangedVault {
  std::string recovery_key;
  fs::path backup;
};
// The order decides what later checks mean. Rows {a.pdf} with the client "Client" are the backup's
// state, rows {a.pdf, b.pdf} with "Renamed later" are the live state, and any other combination is
// a mix of both.
ChangedVault changed_vault(Harness& h, const std::string& password = kPassword) {
  ChangedVault v;
  v.recovery_key = init_vault(h, password);
  add_document(h, "a.pdf", "first document");
  v.backup = make_backup(h);
  add_document(h, "b.pdf", "added after the backup");
  rename_client(h.data_dir(), testing::data_key_of(h.data_dir(), password), "Renamed later");
  return v;
}

// Separates two kinds of refusal. A credential that cannot be decoded is answered with plain text
// before the command's body runs, while a decoded one reaches the body, which then refuses the
// unknown token with an error code.
TEST(RestoreArguments, CredentialShapes) {
  struct Case {
    const char* name;
    ojson credential;
    const char* rejected;  // part of the rejection text, or null when the body runs
  };
  const Case cases[] = {
      {"null means the session's key", nullptr, nullptr},
      {"object", password_credential("x"), nullptr},
      {"array of four", ojson::array({"recoveryKey", "k", nullptr, nullptr}), nullptr},
      {"kind as a unit variant object", {{"kind", {{"password", nullptr}}}, {"secret", "x"}}, nullptr},
      {"extra key", {{"kind", "password"}, {"secret", "x"}, {"hint", "y"}}, "unknown field `hint`"},
      {"missing secret", {{"kind", "password"}}, "missing field `secret`"},
      {"kind in the wrong case", {{"kind", "Password"}, {"secret", "x"}}, "unknown variant `Password`"},
      {"array of three", ojson::array({"password", "x", nullptr}), "invalid length 3"},
      {"secret not text", {{"kind", "password"}, {"secret", 7}}, "invalid type"},
      {"new password not text", {{"kind", "recoveryKey"}, {"secret", "k"}, {"newPassword", 1}}, "invalid type"},
      {"a number", 5, "invalid type"},
  };
  // One harness serves all the cases and no vault is made in it, as the token never matches a
  // selection and nothing gets as far as a backup file.
  Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = prepare(h, "no-such-selection", c.credential);
    // Each case fails, the well-formed ones too, so only the form of the refusal tells them apart.
    ASSERT_FALSE(r.ok);
    if (c.rejected == nullptr) {
      // Decoded: the body runs and finds no selection.
      EXPECT_EQ(error_code(r), "VALIDATION_FAILED");
    } else {
      // A decoding failure is a bare JSON string, not an object with a code. The prefix names the
      // argument and the command, and the table's text is looked for anywhere in the message.
      ASSERT_TRUE(r.value.is_string()) << r.value.dump();
      const std::string text = r.value.get<std::string>();
      EXPECT_TRUE(text.starts_with("invalid args `credential` for command `backup_prepare_restore`: ")) << text;
      EXPECT_NE(text.find(c.rejected), std::string::npos) << text;
    }
  }
}

// Walks the plain path with the session's key: select, prepare, commit, unlock. It then looks at
// both results, the restored vault in place and the replaced one in its snapshot.
TEST(RestoreFlow, SameVaultRoundTripKeepsTheReplacedVaultInASnapshot) {
  Harness h;
  ChangedVault v = changed_vault(h);
  // Read before the restore and used after it for the restored vault and the snapshot alike. Both
  // are the same vault, so one data key must open both.
  const DataKey key = testing::data_key_of(h.data_dir());
  const std::string backups_before = testing::backup_files(h).front();

  Reply selected = select(h, v.backup);
  ASSERT_TRUE(selected.ok) << selected.value.dump();
  EXPECT_EQ(selected.value["fileName"], v.backup.filename().string());
  Reply prepared = prepare(h, selected.value["token"]);
  ASSERT_TRUE(prepared.ok) << prepared.value.dump();
  EXPECT_EQ(prepared.value["passwordSource"], "currentPassword");
  EXPECT_EQ(prepared.value["documentCount"], 1);
  EXPECT_FALSE(prepared.value["createdAt"].get<std::string>().empty());
  const auto staging = staging_folders(h.data_dir());
  ASSERT_EQ(staging.size(), 1u);
  // The backup belongs to this vault and its password stays, so the live security.json remains
  // valid and none is staged.
  EXPECT_FALSE(fs::exists(h.data_dir() / staging[0] / "security.json"));
  // Preparing touched nothing live.
  EXPECT_EQ(documents(h.data_dir(), key).rows, (std::set<std::string>{"a.pdf", "b.pdf"}));

  // Commit takes the token that prepare answered, not the one from the selection.
  Reply committed = commit(h, prepared.value["token"]);
  ASSERT_TRUE(committed.ok) << committed.value.dump();
  EXPECT_TRUE(committed.value.is_null());
  EXPECT_EQ(vault_state(h), "LOCKED");
  EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});

  // A commit leaves the vault locked even though a session was open before it, so the next
  // commands need a new unlock.
  ASSERT_TRUE(unlocks(h, kPassword));
  Documents now = documents(h.data_dir(), key);
  EXPECT_EQ(now.rows, std::set<std::string>{"a.pdf"});
  // The file of b.pdf must be gone from the store as well as from the rows. A restore that
  // exchanged only the database would leave it behind.
  EXPECT_EQ(now.files, now.rows);
  EXPECT_EQ(client_name(h.data_dir(), key), "Client");
  // The restored vault knows the run that made its backup.
  Reply latest = h.call("backup_latest_successful");
  ASSERT_TRUE(latest.ok);
  EXPECT_EQ(latest.value["archiveSizeBytes"], static_cast<std::int64_t>(fs::file_size(v.backup)));
  // The Backups folder is not part of what is exchanged, so the same single file is still there.
  EXPECT_EQ(testing::backup_files(h), std::vector<std::string>{backups_before});

  // The replaced vault, whole, in its snapshot.
  std::vector<fs::path> snapshots;
  for (const auto& e : fs::directory_iterator(h.data_dir() / "EmergencySnapshots")) snapshots.push_back(e.path());
  ASSERT_EQ(snapshots.size(), 1u);
  // The snapshot names the database database.sqlite, not tavrilo.sqlite as in the live folder, and
  // holds the header beside it so that the old vault can be opened again.
  EXPECT_EQ(names_in(snapshots[0]), (std::vector<std::string>{"attachments", "database.sqlite", "security.json"}));
  EXPECT_EQ(slurp(snapshots[0] / "attachments" / "b.pdf"), "added after the backup");
  auto old_db = db::open_vault_database(snapshots[0] / "database.sqlite", key);
  ASSERT_TRUE(old_db.ok());
  EXPECT_EQ(old_db->query_row("SELECT full_name FROM clients", AppError(ErrorKind::ClientNotFound))->column_text(0),
            "Renamed later");
}

// More documents than the archive's 16-bit entry count holds: the backup's
// archive gets its ZIP64 end record, and the backup restores whole.
TEST(RestoreFlow, ABackupOfMoreDocumentsThanASixteenBitCountRestoresWhole) {
  Harness h;
  init_vault(h);
  // A 16-bit count ends at 65,535, so 65,540 documents pass it even before the database, the
  // manifest and the checksums are added as entries.
  constexpr std::size_t kDocuments = 65'540;
  auto name = [](std::size_t i) { return "d" + std::to_string(i) + ".txt"; };
  // Most documents empty: a file without data blocks costs the disk least to
  // write and to remove; every thousandth, and those past the 16-bit count,
  // hold their own bytes.
  auto content = [](std::size_t i) { return i % 1000 == 0 || i >= 65'535 ? std::to_string(i * 7919) : ""; };
  testing::add_documents(h, kDocuments, name, content);
  const DataKey key = testing::data_key_of(h.data_dir());
  const fs::path backup = make_backup(h);
  {
    // Opens the backup with the data key directly, with the credential left at its defaults, to
    // get at the decrypted archive. It is open only within this block, before the restore reads
    // the same file.
    backup::BackupCredential vault_key;
    auto opened = backup::open_backup(backup, &key, vault_key, h.data_dir());
    ASSERT_TRUE(opened.ok());
    const std::string archive = slurp(opened->archive);
    // The three records at the end of a ZIP64 archive take 56 + 20 + 22 = 98 bytes: the ZIP64 end
    // record, its locator and the ordinary end record. The check also keeps the substr below
    // within range.
    ASSERT_GT(archive.size(), 98u);
    // The locator's 20 bytes stand just before the 22 bytes of the ordinary end record, so its
    // signature begins 42 bytes from the end when the archive has no comment.
    EXPECT_EQ(archive.substr(archive.size() - 42, 4), std::string("PK\x06\x07", 4)) << "a ZIP64 end locator";
  }

  Reply prepared = prepare(h, select_token(h, backup));
  ASSERT_TRUE(prepared.ok) << prepared.value.dump();
  EXPECT_EQ(prepared.value["documentCount"], kDocuments);
  const auto staging = staging_folders(h.data_dir());
  ASSERT_EQ(staging.size(), 1u);
  // Counts what was extracted, while the reply's documentCount above is only what the command
  // reports.
  EXPECT_EQ(names_in(h.data_dir() / staging[0] / "attachments").size(), kDocuments);
  ASSERT_TRUE(commit(h, prepared.value["token"]).ok);
  ASSERT_TRUE(unlocks(h, kPassword));
  const Documents now = documents(h.data_dir(), key);
  EXPECT_EQ(now.rows.size(), kDocuments);
  EXPECT_EQ(now.files, now.rows);
  // Samples each kind: 0 and 64,000 as multiples of a thousand, 1 as an empty file, 65,535 as the
  // first past the 16-bit count and the last one.
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{64'000}, std::size_t{65'535}, kDocuments - 1})
    EXPECT_EQ(slurp(h.data_dir() / "attachments" / name(i)), content(i)) << i;
}

// Tries each way to open a backup against a backup of the same vault and of another one. For each
// it checks three things that must agree: the source prepare reports, whether a new header is
// staged, and which password and recovery key open the vault in the end.
TEST(RestoreFlow, HeaderDecisionTableNamesThePasswordThatOpensTheVault) {
  Harness other;
  const std::string other_recovery = other_office(other);
  const fs::path other_backup = make_backup(other);

  struct Row {
    const char* name;
    bool other_vault;
    enum { VaultKey, Password, Recovery } kind;
    const char* source;
    // True when the live security.json cannot serve the restored vault, because the data key is
    // another one or because a new password was given.
    bool stages_header;
    const char* opens_with;
    bool backup_recovery_key_afterwards;
  };
  // The recovery key of another vault while none of this one's is offered is the hardest row: it
  // takes the backup's data key and recovery key, yet opens with a password that neither vault
  // had.
  const Row rows[] = {
      {"vault key, same vault", false, Row::VaultKey, "currentPassword", false, kPassword, false},
      {"password, same vault", false, Row::Password, "currentPassword", false, kPassword, false},
      {"password, other vault", true, Row::Password, "backupPassword", true, kOtherOfficePassword, true},
      {"recovery key, same vault", false, Row::Recovery, "newPassword", true, kRestorePassword, false},
      {"recovery key, other vault", true, Row::Recovery, "newPassword", true, kRestorePassword, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own vault, since a commit replaces it. The other office's backup is only
    // read and can serve several rows.
    Harness h;
    ChangedVault own = changed_vault(h);
    const fs::path file = row.other_vault ? other_backup : own.backup;
    ojson credential = nullptr;
    if (row.kind == Row::Password) credential = password_credential(row.other_vault ? kOtherOfficePassword : kPassword);
    if (row.kind == Row::Recovery)
      credential = recovery_credential(row.other_vault ? other_recovery : own.recovery_key, kRestorePassword, kRestorePassword);

    Reply prepared = prepare(h, select_token(h, file), credential);
    ASSERT_TRUE(prepared.ok) << prepared.value.dump();
    EXPECT_EQ(prepared.value["passwordSource"], row.source);
    const auto staging = staging_folders(h.data_dir());
    ASSERT_EQ(staging.size(), 1u);
    const fs::path staged_header = h.data_dir() / staging[0] / "security.json";
    EXPECT_EQ(fs::exists(staged_header), row.stages_header);
    // A recovery restore sets a new password, so the header is written afresh. These are the key
    // derivation settings it must carry: 19456 KiB of memory, two iterations, one lane.
    if (row.kind == Row::Recovery) {
      auto header = read_security_file(staged_header);
      ASSERT_TRUE(header.ok());
      EXPECT_EQ(header->memory_kib, 19456u);
      EXPECT_EQ(header->iterations, 2u);
      EXPECT_EQ(header->parallelism, 1u);
    }
    ASSERT_TRUE(commit(h, prepared.value["token"]).ok);
    EXPECT_EQ(vault_state(h), "LOCKED");
    // The usual password must stop working when another takes over. This is tried before the right
    // password, while the vault is still locked, and skipped where the usual one is the right one.
    if (std::string(row.opens_with) != kPassword) {
      EXPECT_FALSE(unlocks(h, kPassword));
    }
    ASSERT_TRUE(unlocks(h, row.opens_with));
    const std::string expected_doc = row.other_vault ? "other.pdf" : "a.pdf";
    // The data key is derived from the header now in place with the password that should open it,
    // so header and database are proved to belong together.
    EXPECT_EQ(documents(h.data_dir(), testing::data_key_of(h.data_dir(), row.opens_with)).rows,
              std::set<std::string>{expected_doc});
    // Which recovery key opens it now.
    auto header = read_security_file(h.data_dir() / "security.json");
    ASSERT_TRUE(header.ok());
    // The recovery key follows the vault and not the credential. Restoring a backup of the same
    // vault keeps its own key, even when a new password was set, and restoring another vault
    // brings that vault's key.
    const std::string& recovery = row.backup_recovery_key_afterwards ? other_recovery : own.recovery_key;
    // Opens the recovery envelope itself, which proves that the key works without spending another
    // restore on it.
    EXPECT_TRUE(open_envelope(derive_recovery_kek(recovery), header->recovery_envelope).ok());
  }
}

// The same three steps with nothing in the data folder: no session, no header and no database to
// replace. The backup's own password is then the way in.
TEST(RestoreFlow, FromTheGateIntoAnEmptyDataFolder) {
  Harness other;
  other_office(other);
  const fs::path backup = make_backup(other);

  Harness h;  // no vault: no session is needed, and there is no current key
  EXPECT_EQ(vault_state(h), "EMPTY");
  const std::string token = select_token(h, backup);
  // A null credential means the session's key, and here there is none. That is answered as a key
  // mismatch, not as a wrong password.
  EXPECT_EQ(error_code(prepare(h, token)), "BACKUP_KEY_MISMATCH");
  EXPECT_EQ(error_code(prepare(h, token, password_credential("wrong password here"))), "INVALID_PASSWORD");
  // Neither refusal may leave a staging folder, as a credential is settled before anything is kept
  // on disk.
  EXPECT_EQ(staging_folders(h.data_dir()), std::vector<std::string>{});
  // The selection stays through refused credentials.
  Reply prepared = prepare(h, token, password_credential(kOtherOfficePassword));
  ASSERT_TRUE(prepared.ok) << prepared.value.dump();
  EXPECT_EQ(prepared.value["passwordSource"], "backupPassword");
  ASSERT_TRUE(commit(h, prepared.value["token"]).ok);
  EXPECT_EQ(vault_state(h), "LOCKED");
  EXPECT_FALSE(fs::exists(h.data_dir() / "EmergencySnapshots"));  // nothing was there to keep
  ASSERT_TRUE(unlocks(h, kOtherOfficePassword));
  EXPECT_EQ(documents(h.data_dir(), testing::data_key_of(h.data_dir(), kOtherOfficePassword)).files,
            std::set<std::string>{"other.pdf"});
}

// Goes through the states and inputs that stop a restore before it starts, and checks that each
// has its own error code, so that the page can tell them apart.
TEST(RestoreFlow, ALockedVaultOrAPendingJournalRefusesEveryStep) {
  Harness h;
  ChangedVault v = changed_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // No dialog answer is queued here. A command that opened the dialog first would answer
  // OPERATION_CANCELLED, so APP_LOCKED shows that the lock is checked earlier.
  EXPECT_EQ(error_code(h.call("backup_select_for_restore")), "APP_LOCKED");  // before any dialog
  ASSERT_TRUE(unlocks(h, kPassword));
  // The token is taken before the journal appears, so the refusal below comes from the journal and
  // not from a missing selection.
  const std::string token = select_token(h, v.backup);
  put(h.data_dir() / "vault-operation.json", "{}");
  EXPECT_EQ(error_code(prepare(h, token)), "VAULT_INTERRUPTED");
  // Taken away again, or the checks that follow would all be answered with VAULT_INTERRUPTED.
  fs::remove(h.data_dir() / "vault-operation.json");
  // Not a backup at all.
  put(h.data_dir() / "notes.qxvbackup", "hello");
  EXPECT_EQ(error_code(select(h, h.data_dir() / "notes.qxvbackup")), "BACKUP_CORRUPTED");
  // Even a selection that fails clears the slot, so a stale token cannot restore a file other than
  // the one the user picked last.
  EXPECT_EQ(error_code(prepare(h, token)), "VALIDATION_FAILED");  // the new selection dropped the old
  // The dialog closed without a choice.
  EXPECT_EQ(error_code(h.call("backup_select_for_restore")), "OPERATION_CANCELLED");
}

TEST(RestoreFlow, RecoveryKeyPasswordRulesAreCheckedBeforeAnythingIsRead) {
  Harness h;
  ChangedVault v = changed_vault(h);
  const std::string token = select_token(h, v.backup);
  const std::string twelve_arabic = "كلمةمرورطوي";  // 11 letters
  struct Case {
    const char* name;
    std::string password, confirm;
    bool accepted;
  };
  // The limit is twelve characters, not bytes. Eleven Arabic letters take 22 bytes in UTF-8 and
  // are refused, while the twelfth letter makes them acceptable. The confirmation is compared as
  // it stands, without trimming its trailing space.
  const Case cases[] = {
      {"eleven characters", "elevenchars", "elevenchars", false},
      {"confirmation with a trailing space", kRestorePassword, std::string(kRestorePassword) + " ", false},
      {"eleven Arabic letters", twelve_arabic, twelve_arabic, false},
      {"twelve Arabic letters (24 bytes)", twelve_arabic + "ل", twelve_arabic + "ل", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = prepare(h, token, recovery_credential(v.recovery_key, c.password, c.confirm));
    if (c.accepted) {
      EXPECT_TRUE(r.ok) << r.value.dump();
    } else {
      EXPECT_EQ(error_code(r), "VALIDATION_FAILED");
      // The accepted case has to stay last in the table, because its staging folder remains and
      // would make this check fail for any refused case after it.
      EXPECT_EQ(staging_folders(h.data_dir()), std::vector<std::string>{});
    }
  }
  // Leaving out both password fields is a valid shape for the decoder, so the refusal comes from
  // the command's own rules and carries a code.
  EXPECT_EQ(error_code(prepare(h, token, {{"kind", "recoveryKey"}, {"secret", v.recovery_key}})), "VALIDATION_FAILED");
}

// There is one slot for the selection and one for the prepared restore. The test follows what
// fills and empties each of them: a second preparation, a lock and a cancel.
TEST(RestoreSlots, TokensServeOnceAndEveryDropDiscardsTheStagingFolder) {
  Harness h;
  ChangedVault v = changed_vault(h);
  EXPECT_TRUE(h.call("backup_cancel_restore").value.is_null());  // nothing selected
  const std::string selection = select_token(h, v.backup);
  // Preparing does not use up the selection, so the same token can be prepared twice. The second
  // preparation takes the place of the first.
  Reply first = prepare(h, selection);
  Reply second = prepare(h, selection);
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NE(first.value["token"], second.value["token"]);
  EXPECT_EQ(staging_folders(h.data_dir()).size(), 1u);  // the first was replaced
  EXPECT_EQ(error_code(commit(h, first.value["token"])), "VALIDATION_FAILED");
  // The selection's token is still valid for prepare but not for commit, as commit looks only at
  // the prepared slot.
  EXPECT_EQ(error_code(commit(h, selection)), "VALIDATION_FAILED");

  // A lock drops the prepared restore; its folder leaves its name at once.
  ASSERT_TRUE(h.call("app_lock").ok);
  // Asked without waiting for discards, so the folder must already have been renamed when app_lock
  // answers. The next line waits and then requires that its contents are gone too.
  EXPECT_EQ(staging_folders(h.data_dir()), std::vector<std::string>{});
  EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});
  // Unlocking first makes the refusal below speak of the token: the lock emptied the slot, and a
  // new session does not bring it back.
  ASSERT_TRUE(unlocks(h, kPassword));
  EXPECT_EQ(error_code(commit(h, second.value["token"])), "VALIDATION_FAILED");

  // Cancel drops both slots.
  const std::string again = select_token(h, v.backup);
  Reply third = prepare(h, again);
  ASSERT_TRUE(third.ok);
  EXPECT_TRUE(h.call("backup_cancel_restore").ok);
  EXPECT_EQ(staging_folders(h.data_dir()), std::vector<std::string>{});
  // Both tokens are tried after the cancel, since either slot could have been left filled while
  // the other was emptied.
  EXPECT_EQ(error_code(prepare(h, again)), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(commit(h, third.value["token"])), "VALIDATION_FAILED");
}

// A backup file of `h`'s vault whose archive holds `database` as its database,
// `documents` as its "attachments/" entries (listed in the manifest and the
// checksums like a real backup's) and a manifest recording `manifest_schema`,
// sealed with the vault's key; `damage` may change the archive's bytes first.
using CraftedDocuments = std::vector<std::pair<std::string, std::string>>;
fs::path craft_backup(Harness& h, const std::string& database, std::int64_t manifest_schema,
                      const CraftedDocuments& documents = {}, const std::function<void(std::string&)>& damage = {}) {
  const DataKey key = testing::data_key_of(h.data_dir());
  // Built in the application's folder and not in the data folder, so it cannot be mistaken for
  // something a restore left behind.
  const fs::path archive = h.app_dir() / "crafted.zip";
  backup::BackupManifest manifest;
  manifest.application_version = "0.1.0";
  manifest.schema_version = manifest_schema;
  manifest.created_at = "2026-01-05T10:00:00Z";
  manifest.managed_document_count = documents.size();
  // The checksums are always right for the bytes put in. A crafted backup is therefore refused for
  // what its case is about, not for a checksum that does not match.
  backup::BackupChecksums checksums{{"database.sqlite", sha256_hex(database)}};
  // The database has to be the first entry, because the case with the encrypted entry changes the
  // archive's first header. The list holds pointers, so the strings it points to must outlive
  // zip_close.
  std::vector<std::pair<std::string, const std::string*>> entries{{"database.sqlite", &database}};
  // Bound by reference, so the pointers stored below lead to the caller's strings and not to
  // copies that end with each round of the loop.
  for (const auto& [name, bytes] : documents) {
    checksums["attachments/" + name] = sha256_hex(bytes);
    entries.emplace_back("attachments/" + name, &bytes);
  }
  const std::string manifest_text = backup::serialize_backup_manifest(manifest);
  const std::string checksums_text = backup::serialize_backup_checksums(checksums);
  entries.emplace_back("manifest.json", &manifest_text);
  entries.emplace_back("checksums.json", &checksums_text);
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, bytes] : entries) {
    // The last argument 0 leaves the buffer with the caller, and libzip neither copies nor frees
    // it. The bytes are read only when the archive is closed.
    zip_source_t* src = zip_source_buffer(za, bytes->data(), bytes->size(), 0);
    EXPECT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
  }
  // libzip writes the archive here, so this is where most write errors would show and the file is
  // complete only after it.
  EXPECT_EQ(zip_close(za), 0);
  if (damage) {
    // Done after the archive is written and before it is sealed. The seal then covers the damaged
    // bytes, and the restore meets the damage inside the archive and not as a broken seal.
    std::string bytes = slurp(archive);
    damage(bytes);
    put(archive, bytes);
  }
  const fs::path out = h.app_dir() / ("crafted-" + new_uuid_v4() + ".qxvbackup");
  auto header = read_security_file(h.data_dir() / "security.json");
  // Sealed with the vault's own key and header, so that prepare can open it with the session's key
  // and needs no credential.
  EXPECT_TRUE(backup::seal_archive_file(archive, key, *header, out).ok());
  fs::remove(archive);
  return out;
}

// A database of the vault's key at `schema`, optionally changed by `sql` with
// foreign keys off.
std::string database_at(Harness& h, std::int64_t schema, const std::string& sql = "") {
  const fs::path path = h.app_dir() / ("db-" + new_uuid_v4() + ".sqlite");
  {
    // Made with the vault's data key, since a staged database has to open with the same key as the
    // backup around it.
    auto conn = db::create_vault_database(path, testing::data_key_of(h.data_dir()));
    EXPECT_TRUE(conn.ok());
    EXPECT_TRUE(db::run_migrations_up_to(*conn, schema).ok());
    if (!sql.empty()) {
      // With foreign keys on, SQLite would refuse the rows that some cases need. The setting
      // belongs to the connection and is not stored in the file, so the violation has to be found
      // by whoever checks the database later.
      Status changed = conn->execute_batch("PRAGMA foreign_keys = OFF;" + sql);
      EXPECT_TRUE(changed.ok()) << (changed.ok() ? "" : changed.error().display());
    }
  }
  // Read after the block above has closed the connection, so the file on disk holds everything
  // that was written.
  std::string bytes = slurp(path);
  fs::remove(path);
  return bytes;
}

// A FIFO, a socket, a device node or a folder where the user picked a backup
// (or swapped in for the picked file before the preparation): refused as no
// backup at once, without waiting for a writer, and the gate is free again.
TEST(RestoreSelect, WhatIsNotAPlainFileIsRefusedAtOnce) {
  Harness h;
  init_vault(h);
  const fs::path backup = make_backup(h);
  testing::TempDir picked;
  for (const auto& special : testing::special_kinds()) {
    SCOPED_TRACE(special.name);
    const fs::path path = picked.path() / "office.qxvbackup";
    // The round before leaves its special file, perhaps a folder, under the same name, which
    // fs::remove might not be able to take away.
    fs::remove_all(path);
    if (!testing::make_special(special.kind, path)) continue;  // no right to make a device node here
    {
      // Opening a FIFO for reading normally blocks until a writer comes, so a select that opened
      // the path without care would hang here instead of failing.
      testing::FifoReleaser releaser(path);
      EXPECT_EQ(error_code(select(h, path)), "BACKUP_CORRUPTED");
      EXPECT_TRUE(h.call("backup_latest_successful").ok);  // the gate is free
    }
    // What the user pointed at must still be there: a refusal does not delete or replace it.
    EXPECT_TRUE(testing::is_special(special.kind, path));

    // Picked as a backup, then swapped before the preparation.
    fs::remove_all(path);
    // The selection is made from a real backup and its token is valid. Only the path is exchanged
    // afterwards, so prepare has to examine the file again and may not rely on what select saw.
    fs::copy_file(backup, path);
    const std::string token = select_token(h, path);
    fs::remove(path);
    ASSERT_TRUE(testing::make_special(special.kind, path));
    {
      testing::FifoReleaser releaser(path);
      EXPECT_EQ(error_code(prepare(h, token)), "BACKUP_CORRUPTED");
    }
    EXPECT_TRUE(h.call("backup_latest_successful").ok);
    EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});
  }
}

// Each backup here is sealed properly and has matching checksums. Whether it is staged depends on
// the database alone: its schema against the manifest's, its foreign keys, and its document rows
// against the archive's entries.
TEST(RestorePrepare, StagedDatabaseMustProveItself) {
  struct Case {
    const char* name;
    std::int64_t schema, manifest_schema;
    std::string sql;
    const char* code;  // "" when it is staged
  };
  // Each refused case has one thing wrong. The row without a file, for example, has a valid
  // client, so its foreign keys hold and only the missing document can be the reason.
  const Case cases[] = {
      {"schema 3 recorded as 3 is migrated", 3, 3, "", ""},
      {"schema 3 recorded as 4", 3, 4, "", "BACKUP_CORRUPTED"},
      {"a foreign-key violation", 6, 6,
       "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES ('no-case', 'no-client', 'n', "
       "'n');",
       "BACKUP_CORRUPTED"},
      {"a document row without its file", 6, 6,
       "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES "
       "('cccccccc-cccc-4ccc-8ccc-cccccccccccc', 'C-1', 'C', 'n', 'n'); INSERT INTO attachments (id, client_id, "
       "original_filename, stored_filename, relative_path, file_size_bytes, sha256, created_at, updated_at) VALUES "
       "('aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa', 'cccccccc-cccc-4ccc-8ccc-cccccccccccc', 'x', 'x', 'x', 1, "
       "printf('%064d', 0), 'n', 'n');",
       "BACKUP_CORRUPTED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    init_vault(h);
    const fs::path file = craft_backup(h, database_at(h, c.schema, c.sql), c.manifest_schema);
    Reply r = prepare(h, select_token(h, file));
    if (*c.code != '\0') {
      EXPECT_EQ(error_code(r), c.code);
      EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});
      continue;
    }
    ASSERT_TRUE(r.ok) << r.value.dump();
    const auto staging = staging_folders(h.data_dir());
    ASSERT_EQ(staging.size(), 1u);
    // Opened in the staging folder, before any commit. The migration has to happen there, so that
    // an old schema never reaches the live folder.
    auto conn = db::open_vault_database(h.data_dir() / staging[0] / "database.sqlite",
                                        testing::data_key_of(h.data_dir()));
    ASSERT_TRUE(conn.ok());
    EXPECT_EQ(db::read_schema_version(*conn), db::kCurrentSchemaVersion);
  }
}

TEST(RestorePrepare, RefusedBeforeExtractingWhenTheDiskCannotHoldIt) {
  Harness h;
  ChangedVault v = changed_vault(h);
  const std::string token = select_token(h, v.backup);
  const std::uint64_t backup_size = fs::file_size(v.backup);
  struct Case {
    const char* name;
    std::vector<std::uint64_t> answers;  // free space at each question, the last one repeated
  };
  // Half the backup's size fails at the first question. The second case answers 1 TiB first and
  // 1000 bytes afterwards, so it passes the check for the archive and fails at the one for its
  // contents.
  const Case cases[] = {
      {"no room for the decrypted archive", {backup_size / 2}},
      {"room for the archive but not its contents", {1ull << 40, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t asked = 0;
    files::set_space_probe([&](const fs::path&) -> std::optional<std::uint64_t> {
      // Gives the answers in order and then stays at the last. With two answers the questions get
      // number 0, 1, 1 and so on, so the test does not depend on how many are asked.
      const std::size_t i = std::min(asked++, c.answers.size() - 1);
      return c.answers[i];
    });
    Reply r = prepare(h, token);
    // The probe refers to locals of this round, so it has to be taken out before they go. The
    // preparation at the end also needs the real free space.
    files::set_space_probe({});
    // A full disk is a failure of the operation and not damage, as the backup may be perfectly
    // good.
    EXPECT_EQ(error_code(r), "OPERATION_FAILED");
    EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});
  }
  // The selection survived: with room, it prepares.
  EXPECT_TRUE(prepare(h, token).ok);
}

// The database is staged and proved first; a document is written only when a
// row of it names the entry, and only at the size the row records. An entry
// that honestly expands to far more than any row says costs no disk at all.
TEST(RestorePrepare, DocumentsAreWrittenOnlyAsTheProvedDatabaseDescribesThem) {
  const std::string big(32u << 20, '\0');  // deflates to almost nothing
  const std::string small = "a document of the office";
  // Builds a client and a document row whose size and checksum come from `bytes`. The archive's
  // entry is given separately, so a case can make the row and the entry disagree.
  auto row_sql = [](const std::string& name, const std::string& bytes) {
    return "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES "
           "('cccccccc-cccc-4ccc-8ccc-cccccccccccc', 'C-1', 'C', 'n', 'n'); INSERT INTO attachments (id, client_id, "
           "original_filename, stored_filename, relative_path, file_size_bytes, sha256, created_at, updated_at) "
           "VALUES ('aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa', 'cccccccc-cccc-4ccc-8ccc-cccccccccccc', 'x', '" +
           name + "', '" + name + "', " + std::to_string(bytes.size()) + ", '" + sha256_hex(bytes) + "', 'n', 'n');";
  };
  const std::string fk_violation =
      "INSERT INTO case_clients (case_id, client_id, created_at, updated_at) VALUES ('no-case', 'no-client', 'n', "
      "'n');";
  struct Case {
    const char* name;
    std::string sql;
    CraftedDocuments documents;
    const char* code;  // "" when it is staged
  };
  // In the second case the row records 24 bytes and the entry holds 32 MiB. In the third the row
  // and the entry agree and only the foreign key is wrong, which shows that the database is proved
  // before any document is written.
  const Case cases[] = {
      {"a document that no row names", "", {{"stray.pdf", big}}, "BACKUP_CORRUPTED"},
      {"a document larger than its row", row_sql("kept.pdf", small), {{"kept.pdf", big}}, "BACKUP_CORRUPTED"},
      {"a database that fails its proof", row_sql("kept.pdf", big) + fk_violation, {{"kept.pdf", big}},
       "BACKUP_CORRUPTED"},
      {"a document as its row describes it", row_sql("kept.pdf", small), {{"kept.pdf", small}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    init_vault(h);
    const fs::path file = craft_backup(h, database_at(h, 6, c.sql), 6, c.documents);
    const std::string token = select_token(h, file);
    std::mutex mutex;
    std::set<std::string> created;
    // Only records the names of files being created. Answering 0 lets each operation go on as
    // usual.
    files::set_fault_hook([&](files::Op op, const fs::path& path) {
      if (op == files::Op::Create) {
        // Keeps the set whole if file operations come from more than one thread.
        std::lock_guard lock(mutex);
        created.insert(path.filename().string());
      }
      return 0;
    });
    Reply r = prepare(h, token);
    // Cleared before the set and the mutex it refers to go out of scope, and before the test's own
    // file access below.
    files::set_fault_hook(nullptr);
    if (*c.code != '\0') {
      EXPECT_EQ(error_code(r), c.code);
      // The leftovers check alone would not be enough, as a document could be written and then
      // cleaned up. The recorded names show that it was not created at all.
      for (const auto& [name, bytes] : c.documents) EXPECT_FALSE(created.contains(name)) << name;
      EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});
      continue;
    }
    ASSERT_TRUE(r.ok) << r.value.dump();
    const auto staging = staging_folders(h.data_dir());
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_EQ(slurp(h.data_dir() / staging[0] / "attachments" / "kept.pdf"), small);
  }
}

// What a damaged archive holds is answered as damage, not as a failure to
// read: an entry encrypted at the ZIP level, a document's name longer than any
// file name can be.
TEST(RestorePrepare, EntriesThisProgramNeverWritesAreDamage) {
  const auto encrypted_database = [](std::string& zip) {
    // The database is the first entry: its local header at 0, its central record the first one.
    zip[6] = static_cast<char>(zip[6] | 1);
    const std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    zip[central + 8] = static_cast<char>(zip[central + 8] | 1);
  };
  // 60,004 characters, and 60,016 with "attachments/" before them, still fit the 16-bit name
  // length of a ZIP entry. The archive is thus well formed, and only the file system could not
  // take the name.
  const std::string long_name = std::string(60'000, 'n') + ".pdf";
  struct Case {
    const char* name;
    std::string sql;
    CraftedDocuments documents;
    std::function<void(std::string&)> damage;
  };
  // The row names the long file with its true size and checksum, so the entry is one that the
  // database describes and only the name's length is left to refuse.
  const std::string row =
      "INSERT INTO clients (id, internal_number, full_name, created_at, updated_at) VALUES "
      "('cccccccc-cccc-4ccc-8ccc-cccccccccccc', 'C-1', 'C', 'n', 'n'); INSERT INTO attachments (id, client_id, "
      "original_filename, stored_filename, relative_path, file_size_bytes, sha256, created_at, updated_at) VALUES "
      "('aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa', 'cccccccc-cccc-4ccc-8ccc-cccccccccccc', 'x', '" +
      long_name + "', '" + long_name + "', 3, '" + sha256_hex("doc") + "', 'n', 'n');";
  const Case cases[] = {
      {"an encrypted entry", "", {}, encrypted_database},
      {"a document name of 60,000 characters", row, {{long_name, "doc"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    init_vault(h);
    const fs::path file = craft_backup(h, database_at(h, 6, c.sql), 6, c.documents, c.damage);
    const std::string token = select_token(h, file);
    // Trying to create such a file, or to read such an entry, would give an I/O error. The answer
    // must still be the code for damage, as trying again cannot help.
    EXPECT_EQ(error_code(prepare(h, token)), "BACKUP_CORRUPTED");
    EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});
  }
}

TEST(RestoreCommit, AHotJournalBesideTheReplacedDatabaseGoesIntoTheSnapshot) {
  Harness other;
  init_vault(other, kOtherOfficePassword);
  const fs::path backup = make_backup(other);
  Harness h;
  ChangedVault v = changed_vault(h);
  // An incomplete vault (its header gone) restores without a session, so no key
  // can settle the journal first.
  ASSERT_TRUE(h.call("app_lock").ok);
  // Moved out of the data folder after the lock, leaving a database without a header: no password
  // can open it, yet its files are still there to be kept.
  fs::rename(h.data_dir() / "security.json", h.app_dir() / "security.json");
  put(h.data_dir() / "tavrilo.sqlite-journal", "a hot journal of the replaced database");
  Reply prepared = prepare(h, select_token(h, backup), password_credential(kOtherOfficePassword));
  ASSERT_TRUE(prepared.ok) << prepared.value.dump();
  ASSERT_TRUE(commit(h, prepared.value["token"]).ok);
  // SQLite looks for a journal by the database's name and would play this one back into the
  // restored database, ruining it.
  EXPECT_FALSE(fs::exists(h.data_dir() / "tavrilo.sqlite-journal"));
  std::vector<fs::path> snapshots;
  for (const auto& e : fs::directory_iterator(h.data_dir() / "EmergencySnapshots")) snapshots.push_back(e.path());
  ASSERT_EQ(snapshots.size(), 1u);
  // Renamed along with the database, so that SQLite finds it beside database.sqlite when the
  // snapshot is opened.
  EXPECT_EQ(slurp(snapshots[0] / "database.sqlite-journal"), "a hot journal of the replaced database");
  ASSERT_TRUE(unlocks(h, kOtherOfficePassword));
}

TEST(RestoreStartup, SweepsWhatACrashLeftByExactName) {
  Harness h;
  init_vault(h);
  const fs::path d = h.data_dir();
  const std::string id = new_uuid_v4();
  // One name for each kind of temporary that a crash can leave. Several hold plaintext, so they
  // must not outlive the next start.
  const std::vector<std::string> swept = {".prepared-" + id, ".discarded-" + id, ".backup-" + id + ".open",
                                          "tavrilo.backup-" + id + ".tmp", "attachments.restore.tmp",
                                          "tavrilo.restore.tmp"};
  for (const auto& name : swept) {
    // These three are folders in real use, so a file is put inside them and the sweep has to
    // remove a folder with contents.
    if (name.starts_with(".prepared-") || name.starts_with(".discarded-") || name == "attachments.restore.tmp")
      put(d / name / "doc.pdf", "plaintext");
    else
      put(d / name, "plaintext");
  }
  put(d / "Backups" / ("." + id + ".creating"), "half a backup");
  // Close to the swept names but without a valid id. Only an exact match may be deleted, as
  // anything else in the folder could belong to the user.
  const std::vector<std::string> kept = {".prepared-not-a-uuid", "notes.txt"};
  for (const auto& name : kept) put(d / name, "mine");
  put(d / "Backups" / ("x" + id + ".creating"), "not ours");

  h.restart();
  for (const auto& name : swept) EXPECT_FALSE(fs::exists(d / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(d / name)) << name;
  EXPECT_FALSE(fs::exists(d / "Backups" / ("." + id + ".creating")));
  EXPECT_TRUE(fs::exists(d / "Backups" / ("x" + id + ".creating")));

  // While a journal is pending its temporaries belong to it and stay.
  put(d / "tavrilo.restore.tmp", "staged");
  put(d / "vault-operation.json", "{}");
  h.restart();
  EXPECT_TRUE(fs::exists(d / "tavrilo.restore.tmp"));
}

// Every file-system operation of select, prepare and commit made to fail, as
// an error and as a crash, and the application started again twice: the vault
// is the old one or the backup's, never a mix; it always unlocks; and once the
// backup's vault is in place the replaced one is whole in its snapshot.
TEST(RestoreFaults, PrepareCommitAndReplayEndWholeEitherWay) {
  // The vault is built once and copied for each run. Every run then starts from the same files, so
  // operation number n is meant to be the same one each time.
  testing::TempDir fixture_dir;
  const fs::path fixture = fixture_dir.path() / "data";
  fs::path backup_name;
  {
    Harness h;
    ChangedVault v = changed_vault(h);
    // Only the name is kept, because each harness has a data folder of its own.
    backup_name = v.backup.filename();
    // Locked before the copy, so that no open session is at work on the files while they are
    // copied.
    ASSERT_TRUE(h.call("app_lock").ok);
    testing::copy_tree(h.data_dir(), fixture);
  }
  // Stops quietly at the first refusal and asserts nothing, because the injected fault may strike
  // in any of the three steps. The checks come after the restart.
  auto work = [&](Harness& h) {
    h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::Chosen, {h.data_dir() / "Backups" / backup_name}});
    Reply selected = h.call("backup_select_for_restore");
    if (!selected.ok) return;
    Reply prepared = prepare(h, selected.value["token"]);
    if (!prepared.ok) return;
    (void)commit(h, prepared.value["token"]);
  };
  std::size_t steps = 0;
  {
    Harness h;
    testing::copy_tree(fixture, h.data_dir());
    ASSERT_TRUE(unlocks(h, kPassword));
    // Created after the unlock, so counting starts with the selection. It is not armed here, and
    // the run goes through undisturbed to learn how many operations there are.
    FaultPlan counter(h.data_dir());
    work(h);
    steps = counter.count();
  }
  // If the plan counted nothing, the loops below would not run and the test would pass without
  // having tried a single fault.
  ASSERT_GE(steps, 20u);
  const std::set<std::string> old_docs = {"a.pdf", "b.pdf"}, new_docs = {"a.pdf"};
  for (auto mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    for (std::size_t n = 1; n <= steps; ++n) {
      SCOPED_TRACE(std::string(mode == FaultPlan::Mode::Once ? "error" : "crash") + " at operation " +
                   std::to_string(n) + " of " + std::to_string(steps));
      Harness h;
      testing::copy_tree(fixture, h.data_dir());
      ASSERT_TRUE(unlocks(h, kPassword));
      {
        // The plan ends with this block. The restarts that follow run without faults, as they are
        // the recovery being tested.
        FaultPlan plan(h.data_dir());
        plan.arm(n, mode);
        work(h);
      }
      // Background deletions of this run have to end before the restart, or they would work on the
      // same folder as the startup sweep.
      files::wait_for_discards();
      // The first start and the state query let a pending journal be settled. The second start
      // shows that the result is stable and that nothing is left to do.
      h.restart();
      (void)vault_state(h);
      h.restart();
      // LOCKED rules out both an empty folder and an operation still pending: whatever step
      // failed, there is a complete vault to open.
      ASSERT_EQ(vault_state(h), "LOCKED");
      EXPECT_EQ(restore_leftovers(h.data_dir()), std::vector<std::string>{});
      ASSERT_TRUE(unlocks(h, kPassword));
      const DataKey key = testing::data_key_of(h.data_dir());
      Documents docs = documents(h.data_dir(), key);
      // Catches a database from one side with a store folder from the other, which the check of
      // the rows alone would miss.
      EXPECT_EQ(docs.files, docs.rows);
      ASSERT_TRUE(docs.rows == old_docs || docs.rows == new_docs);
      if (docs.rows == new_docs) {
        std::size_t whole = 0;
        for (const auto& e : fs::directory_iterator(h.data_dir() / "EmergencySnapshots")) {
          // A run that failed early may leave a snapshot folder without a database. It is passed
          // over, and exactly one whole snapshot must remain.
          if (!fs::exists(e.path() / "database.sqlite")) continue;
          ++whole;
          EXPECT_EQ(slurp(e.path() / "attachments" / "b.pdf"), "added after the backup");
          EXPECT_TRUE(db::open_vault_database(e.path() / "database.sqlite", key).ok());
        }
        EXPECT_EQ(whole, 1u);
        EXPECT_EQ(client_name(h.data_dir(), key), "Client");
      } else {
        // The name has to come from the same side as the documents. The old rows with the client
        // "Client" would be a mix of both vaults.
        EXPECT_EQ(client_name(h.data_dir(), key), "Renamed later");
      }
    }
  }
}

}  // namespace
}  // namespace tavrilo
