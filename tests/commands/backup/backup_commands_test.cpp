// Backups as the page makes them: backup_create, backup_latest_successful,
// backup_reveal and backup_save_copy through the dispatcher, against a real
// vault; the files they leave, checked field by field, and every file-system
// step made to fail.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <regex>

#include "backup/format.h"
#include "backup/reader.h"
#include "backup/runs.h"
#include "backup/writer.h"
#include "db/database.h"
#include "support/backup_fixture.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::add_document;
using testing::backup_files;
using testing::error_code;
using testing::FaultPlan;
using testing::Harness;
using testing::init_vault;
using testing::kStamp;
using testing::names_in;
using testing::slurp;

// Makes a backup with the fixture's stamp unless a test is about the stamp itself.
Reply create(Harness& h, const std::string& stamp = kStamp) { return h.call("backup_create", {{"stamp", stamp}}); }

// Little-endian, as zip stores its numbers. The casts to unsigned char matter: a byte of 0x80 or
// more could otherwise be negative and fill the upper bits when combined.
std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
// Low half first: the bytes 50 4b 05 06 give 0x4b50 and 0x0605, together 0x06054b50. The high half
// is widened before the shift so that it cannot run into a sign bit.
std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(le16(b, at)) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

// The central directory of an archive, read from its raw bytes.
struct RawEntry {
  std::string name;
  // Time and date are kept in the packed DOS form in which the archive stores them.
  std::uint16_t flags, method, time, date;
  // The upper 16 bits hold the Unix file mode.
  std::uint32_t external;
  std::uint16_t extra_size;
  std::uint32_t local_offset;
};
// The entries stay in the order of the central directory, which the tests check by index.
struct RawArchive {
  std::vector<RawEntry> entries;
  std::uint16_t comment_size;
};
// Reads the headers without the zip library, so the tests see the stored fields themselves. It
// starts from the end record, takes the directory's offset and entry count from it, and walks the
// entries.
RawArchive read_raw(const std::string& b) {
  RawArchive a{};
  // The end record is 22 bytes long when the archive has no comment. With a comment it would begin
  // earlier, and the signature check on the next line would fail.
  const std::size_t eocd = b.size() - 22;
  EXPECT_EQ(le32(b, eocd), 0x06054b50u);
  a.comment_size = le16(b, eocd + 20);
  // The start of the central directory is stored at offset 16 of the end record, the total number
  // of entries at offset 10.
  std::size_t at = le32(b, eocd + 16);
  for (int i = 0; i < le16(b, eocd + 10); ++i) {
    EXPECT_EQ(le32(b, at), 0x02014b50u);
    RawEntry e{};
    e.flags = le16(b, at + 8);
    e.method = le16(b, at + 10);
    e.time = le16(b, at + 12);
    e.date = le16(b, at + 14);
    const std::uint16_t name_size = le16(b, at + 28);
    e.extra_size = le16(b, at + 30);
    const std::uint16_t comment = le16(b, at + 32);
    e.external = le32(b, at + 38);
    e.local_offset = le32(b, at + 42);
    e.name = b.substr(at + 46, name_size);
    a.entries.push_back(e);
    // The next header follows 46 fixed bytes and three parts of variable length. For
    // manifest.json, with no extra data and no comment, the step is 46 + 13 = 59 bytes.
    at += 46 + name_size + e.extra_size + comment;
  }
  return a;
}

// The same archive seen twice: its stored headers in file order, and the unpacked content by entry
// name.
struct Unpacked {
  RawArchive raw;
  std::map<std::string, std::string> content;
};

// Opens the newest backup with the vault's key and reads its archive.
Unpacked unpack(Harness& h, const std::string& name) {
  const DataKey key = testing::data_key_of(h.data_dir());
  backup::BackupCredential vault_key;
  auto opened = backup::open_backup(h.data_dir() / "Backups" / name, &key, vault_key, h.data_dir());
  EXPECT_TRUE(opened.ok());
  Unpacked u;
  // Returns empty on failure, so the caller's check of the entry count ends the test instead of a
  // read from an archive that was never opened.
  if (!opened.ok()) return u;
  EXPECT_TRUE(backup::validate_backup_archive(opened->archive, 2).ok());
  u.raw = read_raw(slurp(opened->archive));
  int err = 0;
  zip_t* za = zip_open(opened->archive.c_str(), ZIP_RDONLY, &err);
  // The names come from the raw directory and the content from the zip library, so both views have
  // to agree on what the archive holds.
  for (const auto& e : u.raw.entries) {
    zip_file_t* f = zip_fopen(za, e.name.c_str(), 0);
    std::string content;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
    zip_fclose(f);
    u.content[e.name] = content;
  }
  // Closes the archive without writing anything back to it.
  zip_discard(za);
  return u;
}

// One text per recorded run: status, error code, whether it was completed, and size. A failed run
// reads FAILED|BACKUP_CORRUPTED|1|-1, where -1 stands for no size. Runs that start at the same
// time stay in the order they were inserted, so the last row is the newest.
std::vector<std::string> history(Harness& h, const DataKey& key) {
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", key);
  std::vector<std::string> rows;
  auto st = conn->prepare(
      "SELECT status || '|' || coalesce(error_code, '-') || '|' || (completed_at IS NOT NULL) || '|' || "
      "coalesce(archive_size_bytes, -1) FROM backup_history ORDER BY started_at, rowid");
  while (st->step().value()) rows.push_back(st->column_text(0));
  return rows;
}
std::vector<std::string> history(Harness& h) { return history(h, testing::data_key_of(h.data_dir())); }

// Nothing but finished backups and the vault's own entries in the data folder.
void expect_no_leftovers(Harness& h) {
  for (const auto& n : names_in(h.data_dir())) {
    EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
    EXPECT_FALSE(n.starts_with(".backup-")) << n;
  }
  // In this folder the ending alone decides: a file still under a temporary name does not have it
  // and fails the check.
  for (const auto& n : names_in(h.data_dir() / "Backups")) EXPECT_TRUE(n.ends_with(".qxvbackup")) << n;
}

TEST(BackupCreate, EmptyVaultGivesExactlyTheThreeEntriesWithFixedFields) {
  Harness h;
  init_vault(h);
  // No backup yet is a successful reply with null, not an error.
  EXPECT_TRUE(h.call("backup_latest_successful").value.is_null());
  Reply r = create(h);
  ASSERT_TRUE(r.ok) << r.value.dump();
  const std::string name = r.value.get<std::string>();
  // The name is the given stamp followed by a 36-character identifier, which keeps two backups
  // with the same stamp apart.
  EXPECT_TRUE(std::regex_match(name, std::regex("qaderly-2026-01-05-10-00-00-[0-9a-f-]{36}\\.qxvbackup")));
  EXPECT_EQ(names_in(h.data_dir() / "Backups"), std::vector<std::string>{name});
  expect_no_leftovers(h);

  const std::string file = slurp(h.data_dir() / "Backups" / name);
  // The file is a single line of JSON with its version first. The header fields needed to derive
  // the key come before the encrypted content.
  EXPECT_TRUE(file.starts_with("{\"version\":2,\"security\":{\"version\":1,\"salt\":\""));
  EXPECT_TRUE(file.ends_with("\"}"));
  EXPECT_EQ(file.find('\n'), std::string::npos);

  Unpacked u = unpack(h, name);
  ASSERT_EQ(u.raw.entries.size(), 3u);
  // The order is part of what is checked: the database first and the checksums last.
  EXPECT_EQ(u.raw.entries[0].name, "database.sqlite");
  EXPECT_EQ(u.raw.entries[1].name, "manifest.json");
  EXPECT_EQ(u.raw.entries[2].name, "checksums.json");
  EXPECT_EQ(u.raw.comment_size, 0);
  for (const auto& e : u.raw.entries) {
    // Method 8 is deflate. Time 0 with date 0x0021 is midnight on 1 January 1980, the earliest
    // date the format can hold, so the entries do not carry the time of the backup.
    EXPECT_EQ(e.method, 8) << e.name;
    EXPECT_EQ(e.time, 0x0000) << e.name;
    EXPECT_EQ(e.date, 0x0021) << e.name;
    // A regular file with mode 0644, placed in the upper half of the field.
    EXPECT_EQ(e.external, 0100644u << 16) << e.name;
    // Bit 11 marks a UTF-8 name and is off for plain ASCII names. Bit 0 marks zip's own
    // encryption, which is not used: the encryption is around the archive, not inside it.
    EXPECT_EQ(e.flags & 0x0800, 0) << e.name;
    EXPECT_EQ(e.flags & 0x0001, 0) << e.name;
  }
  auto manifest = backup::parse_backup_manifest(u.content["manifest.json"]);
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest->managed_document_count, 0u);
  EXPECT_EQ(manifest->schema_version, 6);
  EXPECT_EQ(manifest->application_version, "0.2.4");
  EXPECT_TRUE(manifest->created_at.ends_with("Z"));
  // Compared as text, so the compact form counts too. The manifest has no checksum of its own in
  // this list.
  EXPECT_EQ(u.content["checksums.json"],
            "{\"database.sqlite\":\"" + sha256_hex(u.content["database.sqlite"]) + "\"}");

  ojson latest = h.call("backup_latest_successful").value;
  // The size of the finished backup file, not of the archive inside it.
  EXPECT_EQ(latest["archiveSizeBytes"], file.size());
  EXPECT_TRUE(latest["completedAt"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(history(h), std::vector<std::string>{"SUCCEEDED|-|1|" + std::to_string(file.size())});

  // A second backup of the same vault: another name, another nonce, both kept.
  Reply again = create(h);
  ASSERT_TRUE(again.ok);
  // Both runs used the same stamp, so only the identifier can make the names differ.
  EXPECT_NE(again.value, r.value);
  EXPECT_EQ(backup_files(h).size(), 2u);
  EXPECT_NE(ojson::parse(slurp(h.data_dir() / "Backups" / again.value.get<std::string>()))["nonce"],
            ojson::parse(file)["nonce"]);
}

TEST(BackupCreate, DocumentsAreArchivedAndProvedAgainstTheirRows) {
  Harness h;
  init_vault(h);
  // Larger than the 64 KiB buffer in unpack, so its content has to be put together from several
  // reads.
  const std::string pdf(300'000, 'p');
  add_document(h, "aaaaaaaa-0000-4000-8000-000000000001.pdf", pdf);
  // Arabic letters as UTF-8 bytes, which makes this the one entry name outside ASCII.
  add_document(h, "aaaaaaaa-0000-4000-8000-000000000002.\xD9\x85\xD9\x84\xD9\x81", "arabic extension");
  // An empty file without an extension must still get its entry and its checksum.
  add_document(h, "aaaaaaaa-0000-4000-8000-000000000003", "");
  Reply r = create(h);
  ASSERT_TRUE(r.ok) << r.value.dump();
  Unpacked u = unpack(h, r.value.get<std::string>());
  // Three documents and the three fixed entries.
  ASSERT_EQ(u.raw.entries.size(), 6u);
  EXPECT_EQ(u.content["attachments/aaaaaaaa-0000-4000-8000-000000000001.pdf"], pdf);
  EXPECT_EQ(u.content["attachments/aaaaaaaa-0000-4000-8000-000000000003"], "");
  for (const auto& e : u.raw.entries) {
    EXPECT_EQ(e.method, 8) << e.name;  // empty files too
    const bool ascii = std::all_of(e.name.begin(), e.name.end(), [](char c) { return (c & 0x80) == 0; });
    // The UTF-8 flag is set exactly for the names that need it, so here for one entry of six.
    EXPECT_EQ((e.flags & 0x0800) != 0, !ascii) << e.name;
  }
  EXPECT_EQ(backup::parse_backup_manifest(u.content["manifest.json"])->managed_document_count, 3u);
  auto sums = ojson::parse(u.content["checksums.json"]);
  // Three documents and the database; the manifest and the checksum file are not listed.
  EXPECT_EQ(sums.size(), 4u);
  // A document comes first in the list, ahead of database.sqlite, the one key that does not start
  // with attachments/.
  EXPECT_EQ(sums.begin().key().substr(0, 12), "attachments/");
  EXPECT_EQ(sums["attachments/aaaaaaaa-0000-4000-8000-000000000001.pdf"], sha256_hex(pdf));
}

// A backup is refused when the attachment folder and the document table disagree in any of these
// ways. The failed run is recorded, and no file stays behind.
TEST(BackupCreate, AStoreThatDoesNotMatchItsTableFailsAndWritesNothing) {
  struct Case {
    const char* what;
    // Changes the attachment folder behind the application's back, after the document was
    // recorded.
    std::function<void(Harness&)> damage;
  };
  const std::string other = "same size, other bytes!";
  const std::string bytes = "the document as recorded";
  // 23 bytes against 24. The cases below rely on this difference of one.
  ASSERT_EQ(other.size() + 1, bytes.size());
  const std::vector<Case> cases = {
      {"stray file", [](Harness& h) { testing::put(h.data_dir() / "attachments" / ".x.pdf.partial", "left over"); }},
      {"missing file", [](Harness& h) { fs::remove(h.data_dir() / "attachments" / "bbbbbbbb-0000-4000-8000-000000000001.pdf"); }},
      {"shorter file", [&](Harness& h) { testing::put(h.data_dir() / "attachments" / "bbbbbbbb-0000-4000-8000-000000000001.pdf", other); }},
      {"saved in place", [&](Harness& h) {
         // One added character brings the content to the recorded 24 bytes, so the size agrees and
         // only the content can give the change away.
         testing::put(h.data_dir() / "attachments" / "bbbbbbbb-0000-4000-8000-000000000001.pdf", other + "?");
       }},
      {"a folder", [](Harness& h) { fs::create_directories(h.data_dir() / "attachments" / "sub"); }},
      {"a link", [](Harness& h) {
         // The link leads to the real document next to it, so following it would find good bytes.
         // It is refused for being an entry without a row.
         fs::create_symlink("bbbbbbbb-0000-4000-8000-000000000001.pdf", h.data_dir() / "attachments" / "l.pdf");
       }},
  };
  for (const auto& c : cases) {
    Harness h;
    init_vault(h);
    add_document(h, "bbbbbbbb-0000-4000-8000-000000000001.pdf", bytes);
    c.damage(h);
    Reply r = create(h);
    EXPECT_EQ(error_code(r), "BACKUP_CORRUPTED") << c.what;
    EXPECT_TRUE(backup_files(h).empty()) << c.what;
    // The run was closed with its error: completed is 1, and no size is stored.
    EXPECT_EQ(history(h), std::vector<std::string>{"FAILED|BACKUP_CORRUPTED|1|-1"}) << c.what;
    expect_no_leftovers(h);
  }
}

// Only digits and dashes in their places are asked for. Month 13 and hour 99 pass, since the stamp
// is used for the name and not as a date.
TEST(BackupCreate, StampIsCheckedByShapeOnly) {
  Harness h;
  init_vault(h);
  EXPECT_TRUE(create(h, "2026-13-45-99-99-99").ok);
  // A blank for a dash, a part missing, one digit too many, and a letter in place of a digit.
  for (std::string bad : {"2026-01-05 10-00-00", "2026-01-05-10-00", "2026-01-05-10-00-000", "2026-01-05-10-00-0a"}) {
    EXPECT_EQ(error_code(create(h, bad)), "VALIDATION_FAILED") << bad;
  }
  EXPECT_EQ(backup_files(h).size(), 1u);
  expect_no_leftovers(h);
  Reply missing = h.call("backup_create", ojson::object());
  EXPECT_FALSE(missing.ok);
  // A missing argument fails in decoding and so comes back as a plain string, unlike the error
  // object for a malformed stamp.
  EXPECT_TRUE(missing.value.is_string());
  EXPECT_EQ(backup_files(h).size(), 1u);
}

// The stamp is an argument: refused before any work, so no archive is built
// for nothing and no failed run is recorded.
TEST(BackupCreate, AMalformedStampIsRefusedBeforeTheRun) {
  Harness h;
  init_vault(h);
  add_document(h, "dddddddd-0000-4000-8000-000000000001.pdf", std::string(100'000, 'd'));
  for (std::string bad : {"2026-01-05 10-00-00", "2026-01-05-10-00", "x"}) {
    EXPECT_EQ(error_code(create(h, bad)), "VALIDATION_FAILED") << bad;
  }
  // Shows that the refusals above came before a run was recorded: a run that had begun would have
  // left a FAILED row.
  EXPECT_TRUE(history(h).empty());
  EXPECT_TRUE(backup_files(h).empty());
  expect_no_leftovers(h);
}

// Neither a locked vault nor a busy gate counts as a run, so the history stays empty through both.
TEST(BackupCreate, LockedVaultAndBusyGate) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_EQ(error_code(create(h)), "APP_LOCKED");
  EXPECT_EQ(error_code(h.call("backup_latest_successful")), "APP_LOCKED");
  EXPECT_EQ(error_code(h.call("backup_reveal")), "APP_LOCKED");
  EXPECT_EQ(error_code(h.call("backup_save_copy")), "APP_LOCKED");
  ASSERT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
  {
    // Held only in this block, as another command would hold it while working.
    auto gate = h.state().begin_operation();
    ASSERT_TRUE(gate.ok());
    EXPECT_EQ(error_code(create(h)), "OPERATION_BUSY");
  }
  EXPECT_TRUE(history(h).empty());
}

// Opened with each kind of credential of the vault that made it.
TEST(BackupOpenCredentials, PasswordRecoveryKeyAndCurrentKey) {
  Harness h;
  const std::string recovery = init_vault(h);
  Reply r = create(h);
  ASSERT_TRUE(r.ok);
  const fs::path file = h.data_dir() / "Backups" / r.value.get<std::string>();
  // Gives an empty string when the backup opens and the error code when it does not. The current
  // key is passed only for the checks of the vault's own key.
  auto open_with = [&](backup::BackupCredential::Kind kind, const std::string& secret, const DataKey* current = nullptr) {
    backup::BackupCredential c;
    c.kind = kind;
    c.secret = SecretString(secret);
    auto opened = backup::open_backup(file, current, c, h.data_dir());
    return opened.ok() ? std::string() : std::string(opened.error().code());
  };
  using Kind = backup::BackupCredential::Kind;
  EXPECT_EQ(open_with(Kind::Password, testing::kPassword), "");
  // The password is taken as typed: one blank at the end makes it wrong.
  EXPECT_EQ(open_with(Kind::Password, std::string(testing::kPassword) + " "), "INVALID_PASSWORD");
  EXPECT_EQ(open_with(Kind::Password, "wrong password here"), "INVALID_PASSWORD");
  EXPECT_EQ(open_with(Kind::RecoveryKey, recovery), "");
  std::string spaced, dashed, upper, arabic;
  // Writes the same key in four ways a person may type it. The spaced form has a blank after every
  // fourth character and the dashed one a dash after every eighth, both also at the very end. In
  // the last form the digit 7 becomes the bytes D9 A7.
  for (std::size_t i = 0; i < recovery.size(); ++i) {
    const char c = recovery[i];
    spaced += std::string(1, c) + (i % 4 == 3 ? " " : "");
    dashed += std::string(1, c) + (i % 8 == 7 ? "-" : "");
    upper += static_cast<char>(std::toupper(c));
    // Arabic-Indic digits U+0660..U+0669 for the digits.
    arabic += (c >= '0' && c <= '9') ? std::string("\xD9") + static_cast<char>(0xA0 + (c - '0')) : std::string(1, c);
  }
  for (const auto& typed : {spaced, dashed, upper, arabic}) EXPECT_EQ(open_with(Kind::RecoveryKey, typed), "") << typed;
  std::string wrong = recovery;
  // Swaps the first character for another hexadecimal digit, so length and shape stay right and
  // only the key itself is wrong.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(open_with(Kind::RecoveryKey, wrong), "RECOVERY_KEY_INVALID");
  const DataKey key = testing::data_key_of(h.data_dir());
  EXPECT_EQ(open_with(Kind::VaultKey, "", &key), "");
  // Asking for the vault's key without having one gives the same error as having the wrong one.
  EXPECT_EQ(open_with(Kind::VaultKey, ""), "BACKUP_KEY_MISMATCH");
  const DataKey other = DataKey::random();
  EXPECT_EQ(open_with(Kind::VaultKey, "", &other), "BACKUP_KEY_MISMATCH");
  // The backups were opened with the data folder as working place, so this covers the temporaries
  // of the refused attempts as well as the accepted ones.
  expect_no_leftovers(h);
}

TEST(BackupReveal, ShowsTheNewestBackupFile) {
  Harness h;
  init_vault(h);
  EXPECT_EQ(error_code(h.call("backup_reveal")), "BACKUP_MISSING");
  fs::create_directories(h.data_dir() / "Backups");
  // The ending is matched with its case, so this file does not count as a backup and the answer
  // stays BACKUP_MISSING.
  testing::put(h.data_dir() / "Backups" / "old.QXVBACKUP", "x");
  EXPECT_EQ(error_code(h.call("backup_reveal")), "BACKUP_MISSING");
  Reply r = create(h);
  ASSERT_TRUE(r.ok);
  // Empties the log so that the single entry expected below can only be the reveal.
  h.shell().take_log();
  ASSERT_TRUE(h.call("backup_reveal").ok);
  ojson log = h.shell().take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["kind"], "reveal");
  EXPECT_EQ(log[0]["path"], (h.data_dir() / "Backups" / r.value.get<std::string>()).string());
  // A failure to show the file is passed on to the page and not swallowed.
  h.shell().fail_next("reveal");
  EXPECT_EQ(error_code(h.call("backup_reveal")), "OPERATION_FAILED");
}

TEST(BackupNewest, LaterTimeThenGreaterPathWins) {
  testing::TempDir dir;
  // Sets the modification time by hand, so the order does not depend on how fast the files are
  // written.
  auto at = [&](const std::string& name, int seconds) {
    testing::put(dir.path() / name, name);
    fs::last_write_time(dir.path() / name, fs::file_time_type(std::chrono::seconds(1'700'000'000 + seconds)));
  };
  at("a.qxvbackup", 10);
  at("c.qxvbackup", 5);
  at("z.txt", 50);
  // The entry at 10 beats the one at 5. The text file is newest at 50 but lacks the ending and is
  // passed over.
  EXPECT_EQ(backup::find_newest_backup(dir.path()).value().filename(), "a.qxvbackup");
  at("b.qxvbackup", 10);
  // Both are at 10 now, and the greater path, b, wins the tie.
  EXPECT_EQ(backup::find_newest_backup(dir.path()).value().filename(), "b.qxvbackup");
  fs::create_directories(dir.path() / "d.qxvbackup");
  // 100 against 10: a folder with the ending takes part in the choice as well.
  fs::last_write_time(dir.path() / "d.qxvbackup", fs::file_time_type(std::chrono::seconds(1'700'000'100)));
  EXPECT_EQ(backup::find_newest_backup(dir.path()).value().filename(), "d.qxvbackup");
  // A folder that does not exist gives the same answer as one without backups.
  EXPECT_EQ(backup::find_newest_backup(dir.path() / "none").error().code(), "BACKUP_MISSING");
}

using testing::chosen;

TEST(BackupSaveCopy, CopiesTheNewestBackupWhereTheUserChose) {
  Harness h;
  init_vault(h);
  EXPECT_EQ(error_code(h.call("backup_save_copy")), "BACKUP_MISSING");
  Reply r = create(h);
  ASSERT_TRUE(r.ok);
  const std::string name = r.value.get<std::string>();
  const std::string original = slurp(h.data_dir() / "Backups" / name);
  // A folder outside the data folder, since saving inside it is refused.
  testing::TempDir usb;

  // The dialog proposes the newest file's name with the backup filter.
  h.shell().take_log();
  h.shell().queue_dialog(chosen(usb.path() / "Office"));
  Reply saved = h.call("backup_save_copy");
  ASSERT_TRUE(saved.ok) << saved.value.dump();
  // The ending is added when the user leaves it out, and the reply carries the name really used.
  EXPECT_EQ(saved.value, "Office.qxvbackup");
  EXPECT_EQ(slurp(usb.path() / "Office.qxvbackup"), original);
  // Without this flag, a log that held no dialog at all would pass the loop unnoticed.
  bool saw_dialog = false;
  for (const auto& e : h.shell().take_log()) {
    if (e["kind"] != "dialog") continue;
    saw_dialog = true;
    EXPECT_EQ(e["proposedName"], name) << e.dump();
  }
  EXPECT_TRUE(saw_dialog);

  // Office.pdf becomes Office.qxvbackup, but the existing file of that name was
  // never confirmed: it is left alone and the copy fails.
  testing::put(usb.path() / "Office.qxvbackup", "the lawyer's other file");
  h.shell().queue_dialog(chosen(usb.path() / "Office.pdf"));
  EXPECT_EQ(error_code(h.call("backup_save_copy")), "OPERATION_FAILED");
  EXPECT_EQ(slurp(usb.path() / "Office.qxvbackup"), "the lawyer's other file");
  // An ending in capitals does not count as confirming Office.qxvbackup, so the outcome is the
  // same as for the pdf name.
  h.shell().queue_dialog(chosen(usb.path() / "Office.QXVBACKUP"));
  EXPECT_EQ(error_code(h.call("backup_save_copy")), "OPERATION_FAILED");
  EXPECT_EQ(slurp(usb.path() / "Office.qxvbackup"), "the lawyer's other file");

  // The confirmed path itself is replaced, once the copy is verified.
  h.shell().queue_dialog(chosen(usb.path() / "Office.qxvbackup"));
  ASSERT_TRUE(h.call("backup_save_copy").ok);
  EXPECT_EQ(slurp(usb.path() / "Office.qxvbackup"), original);
  // Also shows that no temporary is left next to the copy.
  EXPECT_EQ(names_in(usb.path()), std::vector<std::string>{"Office.qxvbackup"});

  // Picking the backup itself copies nothing.
  h.shell().queue_dialog(chosen(h.data_dir() / "Backups" / name));
  // The reply still names the file, as after a real copy, and the count below shows that nothing
  // was added.
  EXPECT_EQ(h.call("backup_save_copy").value, name);
  EXPECT_EQ(backup_files(h).size(), 1u);

  // Cancelled, or not a path.
  EXPECT_EQ(error_code(h.call("backup_save_copy")), "OPERATION_CANCELLED");
  // An answer that cannot be used as a path is a failure and not a cancellation.
  h.shell().queue_dialog(DialogAnswer{DialogAnswer::Kind::NotAPath, {}});
  EXPECT_EQ(error_code(h.call("backup_save_copy")), "OPERATION_FAILED");
  EXPECT_EQ(names_in(usb.path()), std::vector<std::string>{"Office.qxvbackup"});
}

// A copy saved among the vault's own files would be taken for one of them (in
// the attachment store it fails every later backup): refused, however the path
// reaches the data folder. One that got there anyway is kept aside at the next
// unlock, and backups work again.
TEST(BackupSaveCopy, NeverIntoTheDataFolderAndOneFoundInTheStoreIsKeptAside) {
  Harness h;
  init_vault(h);
  add_document(h, "eeeeeeee-0000-4000-8000-000000000001.pdf", "a document");
  Reply r = create(h);
  ASSERT_TRUE(r.ok);
  const fs::path backup = h.data_dir() / "Backups" / r.value.get<std::string>();
  testing::TempDir usb;
  // A second way into the data folder whose text does not mention it, so comparing path texts
  // would not be enough.
  fs::create_directory_symlink(h.data_dir(), usb.path() / "data");
  // Listed with subfolders, so a file written anywhere in the folder would change the list.
  const auto entries = testing::vault_entries(h.data_dir(), true);
  // An existing folder of the vault, its top level, the backups themselves, a folder that does not
  // exist yet, and the way in through the link.
  for (const fs::path& target :
       {h.data_dir() / "attachments" / "copy.qxvbackup", h.data_dir() / "copy", h.data_dir() / "Backups" / "other",
        h.data_dir() / "new" / "copy.qxvbackup", usb.path() / "data" / "attachments" / "copy.qxvbackup"}) {
    h.shell().queue_dialog(chosen(target));
    EXPECT_EQ(error_code(h.call("backup_save_copy")), "VALIDATION_FAILED") << target;
  }
  // The list is the same as before, so the refusal did not create the folder "new" either.
  EXPECT_EQ(testing::vault_entries(h.data_dir(), true), entries);

  // Placed by hand, since the command refuses to do it.
  fs::copy_file(backup, h.data_dir() / "attachments" / "Office.qxvbackup");
  EXPECT_EQ(error_code(create(h)), "BACKUP_CORRUPTED");
  // The store is put in order during unlock, so the vault has to be locked first.
  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_EQ(testing::unlock_code(h), "");
  EXPECT_TRUE(create(h).ok);
  bool kept = false;
  // The file is kept in a subfolder, so it is found by the end of its path. The bytes are compared
  // too: it was set aside whole, not replaced by an empty file.
  for (const auto& name : names_in(h.data_dir() / "EmergencySnapshots", true))
    kept = kept || (name.ends_with("/Office.qxvbackup") &&
                    slurp(h.data_dir() / "EmergencySnapshots" / name) == slurp(backup));
  EXPECT_TRUE(kept);
}

TEST(BackupSaveCopy, ALockWhileTheDialogIsOpenWritesNothing) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(create(h).ok);
  testing::TempDir usb;
  h.shell().queue_dialog(chosen(usb.path() / "copy.qxvbackup"));
  // Keeps the dialog open until it is released, which leaves room for the lock in between.
  h.shell().hold_next_dialog();
  auto pending = h.call_async("backup_save_copy", ojson::object());
  // Without this wait the lock could come before the command had reached its dialog, and the test
  // would check something else.
  h.shell().wait_for_open_dialog();
  // Other commands run while the dialog is open: the gate is free.
  EXPECT_TRUE(h.call("backup_latest_successful").ok);
  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
  h.shell().release_dialog();
  // The vault is open again by now and the command still ends with APP_LOCKED: it belongs to the
  // session in which it started, and an unlock does not revive that one.
  EXPECT_EQ(error_code(pending->get_future().get()), "APP_LOCKED");
  EXPECT_TRUE(names_in(usb.path()).empty());
}

// Every file-system step of a backup run fails once, then every step from it
// on (as if the process died there): no half-written file ever carries a final
// name, and the run is recorded with the error that ended it.
TEST(BackupFaults, EveryStepOfARun) {
  Harness h;
  init_vault(h);
  add_document(h, "cccccccc-0000-4000-8000-000000000001.pdf", std::string(5000, 'd'));
  // Read once before any fault is planned, and handed to history so that it need not be derived
  // again in every round.
  const DataKey key = testing::data_key_of(h.data_dir());
  FaultPlan plan(h.data_dir());
  // Steps are numbered from 1, so 0 never fires and this run only counts the steps.
  plan.arm(0, FaultPlan::Mode::Once);
  ASSERT_TRUE(create(h).ok);
  const std::size_t steps = plan.count();
  ASSERT_GT(steps, 10u);
  std::size_t failures = 0;
  for (auto mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    // Goes one beyond the counted steps; the loop ends early at the first round in which the fault
    // did not fire.
    for (std::size_t n = 1; n <= steps + 1; ++n) {
      const auto before = backup_files(h);
      const auto rows_before = history(h, key).size();
      plan.arm(n, mode);
      Reply r = create(h);
      // The results are read before the plan is disarmed, and the plan is disarmed before the
      // checks, whose own file access must not meet the fault.
      const bool fired = plan.fired();
      const auto ops = plan.ops();
      plan.disarm();
      if (!fired) break;
      const auto after = backup_files(h);
      const auto rows = history(h, key);
      // Some failures do not stop the run. It then has to be a full success, with one new file and
      // a matching row.
      if (r.ok) {
        EXPECT_EQ(after.size(), before.size() + 1) << n;
        EXPECT_TRUE(rows.back().starts_with("SUCCEEDED|-|1|")) << n;
      } else {
        ++failures;
        // A crash once the verified file has its final name leaves that name,
        // as a dead process would (the file is checked whole below); any other
        // failure leaves no new one.
        const bool named = std::find(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(n - 1),
                                     files::Op::Link) != ops.begin() + static_cast<std::ptrdiff_t>(n - 1);
        // Only the steps before the failing one are searched: for n = 12 these are steps 1 to 11.
        // If the linking was among them, the file had its final name when everything stopped.
        if (mode == FaultPlan::Mode::Crash && named) {
          EXPECT_LE(after.size(), before.size() + 1) << "step " << n;
        } else {
          EXPECT_EQ(after, before) << "step " << n;
        }
        // Before the run is recorded nothing is; after, its row holds the error.
        if (rows.size() > rows_before) {
          EXPECT_EQ(rows.back(), "FAILED|" + error_code(r) + "|1|-1") << n;
        }
      }
      // A new file under a final name is a whole, verified backup.
      for (const auto& name : after) {
        // Backups from earlier rounds were checked when they were new, so only names that were not
        // there before are opened.
        if (std::find(before.begin(), before.end(), name) != before.end()) continue;
        backup::BackupCredential vk;
        auto opened = backup::open_backup(h.data_dir() / "Backups" / name, &key, vk, h.data_dir());
        ASSERT_TRUE(opened.ok()) << "step " << n << " " << name;
        EXPECT_TRUE(backup::validate_backup_archive(opened->archive, 2).ok()) << n;
      }
      // A single failure leaves a temporary only when removing it was what failed;
      // a "crash" may leave its temporaries, as a dead process would.
      if (mode == FaultPlan::Mode::Once && ops.at(n - 1) != files::Op::Remove) expect_no_leftovers(h);
      // Clears by hand what a simulated crash may leave, so the next round starts clean and is not
      // blamed for it.
      for (const auto& name : names_in(h.data_dir()))
        if (name.starts_with(".backup-") || name.starts_with("tavrilo.backup-")) fs::remove(h.data_dir() / name);
      for (const auto& name : names_in(h.data_dir() / "Backups"))
        if (name.ends_with(".creating")) fs::remove(h.data_dir() / "Backups" / name);
    }
  }
  // Counts both modes together. With 40 steps there are about 80 rounds, and at least 41 of them
  // must have failed, so the test cannot pass by faults being shrugged off.
  EXPECT_GT(failures, steps);
}

TEST(BackupFaults, EveryStepOfSavingACopy) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(create(h).ok);
  const std::string original = slurp(h.data_dir() / "Backups" / backup_files(h).front());
  testing::TempDir usb;
  // Watches the folder the copy goes to, not the data folder, so step n is an operation at the
  // target.
  FaultPlan plan(usb.path());
  testing::put(usb.path() / "keep.qxvbackup", "existing");
  // Has no fixed end: once n is beyond the last step the fault does not fire, and the copy must
  // then succeed.
  for (std::size_t n = 1;; ++n) {
    plan.arm(n, FaultPlan::Mode::Once);
    h.shell().queue_dialog(chosen(usb.path() / "keep.qxvbackup"));
    Reply r = h.call("backup_save_copy");
    const bool fired = plan.fired();
    const auto ops = plan.ops();
    plan.disarm();
    if (!fired) {
      ASSERT_TRUE(r.ok);
      break;
    }
    EXPECT_EQ(error_code(r), "OPERATION_FAILED") << n;
    const std::string now = slurp(usb.path() / "keep.qxvbackup");
    // Either the old file or the whole new one. The new one is possible when the failing step
    // comes after the replacement; a mixture or a cut file is not allowed.
    EXPECT_TRUE(now == "existing" || now == original) << n;
    for (const auto& name : names_in(usb.path()))
      if (name != "keep.qxvbackup") {
        // Only a failed removal of the temporary may leave it.
        EXPECT_EQ(ops.back(), files::Op::Remove) << n << " " << name;
        fs::remove(usb.path() / name);
      }
    // Puts the old content back, because a late failure may already have replaced it.
    testing::put(usb.path() / "keep.qxvbackup", "existing");
  }
  EXPECT_EQ(slurp(usb.path() / "keep.qxvbackup"), original);
}

TEST(BackupWriter, ADatabaseKeptBusyByAnotherProcessEndsTheCopy) {
  Harness h;
  init_vault(h);
  const DataKey key = testing::data_key_of(h.data_dir());
  auto live = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", key);
  auto copy = db::create_vault_database(h.data_dir() / "copy.tmp", key);
  auto other = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", key);
  ASSERT_TRUE(live.ok() && copy.ok() && other.ok());
  // A second connection holding an exclusive transaction plays the part of another process and
  // keeps the live database from being read.
  ASSERT_TRUE(other->execute_batch("BEGIN EXCLUSIVE").ok());
  // The wait is limited to 200 milliseconds, so a lock that is never released ends the copy with
  // an error and not in an endless wait.
  Status s = backup::copy_database_online(*live, *copy, std::chrono::milliseconds(200));
  EXPECT_EQ(std::string(s.error().code()), "OPERATION_FAILED");
  ASSERT_TRUE(other->execute_batch("ROLLBACK").ok());
  // The same two connections work once the lock is gone, so the attempt that gave up left neither
  // of them unusable.
  EXPECT_TRUE(backup::copy_database_online(*live, *copy, std::chrono::milliseconds(200)).ok());
}

}  // namespace
}  // namespace tavrilo
