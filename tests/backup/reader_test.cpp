// Opening and checking backups: the raw end record, the entry names, the
// manifest and checksums, single-byte damage anywhere in a file, and the rule
// for file names inside managed folders.
#include "backup/reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <numeric>

#include "backup/archive_writer.h"
#include "backup/store_check.h"
#include "backup/writer.h"
#include "support/backup_fixture.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo::backup {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Success gives the empty string, so one comparison covers both outcomes: "" means accepted,
// anything else is the expected refusal code. The code is copied out, so the result outlives a
// temporary Status.
std::string code_of(const Status& s) { return s.ok() ? "" : std::string(s.error().code()); }

// The defaults (schema 6, format 2, encrypted) form a manifest that passes, so a test that changes
// one argument knows what caused the refusal. The count has no default because it has to match the
// archive's attachments.
std::string manifest_text(std::uint64_t count, std::int64_t schema = 6, int format = 2, bool encrypted = true) {
  BackupManifest m;
  m.format_version = static_cast<std::uint8_t>(format);
  m.application_version = "0.2.4";
  m.schema_version = schema;
  m.created_at = "2026-01-05T10:00:00Z";
  m.database_encrypted = encrypted;
  m.managed_document_count = count;
  return serialize_backup_manifest(m);
}

struct ZipEntry {
  std::string name;
  std::string content;
  // Unix file type and permissions in octal: 0100644 is a regular file, while the symbolic link
  // case below uses 0120777.
  std::uint32_t mode = 0100644;
};

// A valid archive of the given payload (database first), with manifest and
// checksums computed, unless the caller replaces them.
std::vector<ZipEntry> valid_entries(const std::vector<ZipEntry>& attachments) {
  std::vector<ZipEntry> out{{"database.sqlite", "database bytes"}};
  BackupChecksums sums{{"database.sqlite", sha256_hex("database bytes")}};
  for (const auto& a : attachments) {
    out.push_back(a);
    // Only the database and the attachments are listed; manifest.json and checksums.json carry no
    // checksum of their own here.
    sums[a.name] = sha256_hex(a.content);
  }
  // The count leaves the database out. Tests also rely on this order: with one attachment the
  // manifest is entry 2 and the checksums are entry 3.
  out.push_back({"manifest.json", manifest_text(attachments.size())});
  out.push_back({"checksums.json", serialize_backup_checksums(sums)});
  return out;
}

void write_zip(const fs::path& path, const std::vector<ZipEntry>& entries, const std::string& comment = "") {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& e : entries) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
    // the entries must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
    zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(i, 0) << e.name;
    // The Unix mode sits in the upper 16 bits of the external attributes, hence the shift; without
    // it a link could not be told from a regular file.
    zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, e.mode << 16);
  }
  if (!comment.empty()) zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size()));
  ASSERT_EQ(zip_close(za), 0);
}

// Gives the code the check answers for an archive built in a folder of its own. The edit runs on
// the finished bytes, so it can produce files libzip would not write; an empty edit leaves the
// archive as written.
std::string validate(const std::vector<ZipEntry>& entries, const std::function<void(std::string&)>& edit = {}) {
  TempDir dir;
  write_zip(dir.path() / "a.zip", entries);
  if (edit) {
    std::string bytes = testing::slurp(dir.path() / "a.zip");
    edit(bytes);
    testing::put(dir.path() / "a.zip", bytes);
  }
  // The 2 takes the place of the envelope version that open_backup reports for a sealed file; it
  // goes with the manifest's default format 2.
  return code_of(validate_backup_archive(dir.path() / "a.zip", 2));
}

TEST(BackupArchiveCheck, EndRecordMustCloseTheFile) {
  EXPECT_EQ(validate(valid_entries({})), "");
  EXPECT_EQ(validate(valid_entries({}), [](std::string& b) { b.push_back('\0'); }), "BACKUP_CORRUPTED");
  EXPECT_EQ(validate(valid_entries({}), [](std::string& b) { b.resize(b.size() - 1); }), "BACKUP_CORRUPTED");
  // The edit replaces the whole content, so what an empty entry list wrote does not matter. Two
  // bytes cannot hold an end record, which takes at least 22.
  EXPECT_EQ(validate({}, [](std::string& b) { b = "PK"; }), "BACKUP_CORRUPTED");
  TempDir dir;
  // The end record states the length of its comment, so these last bytes belong to it, unlike the
  // stray byte appended above.
  write_zip(dir.path() / "c.zip", valid_entries({}), "a comment that reaches the end");
  EXPECT_EQ(code_of(validate_backup_archive(dir.path() / "c.zip", 2)), "");
}

TEST(BackupArchiveCheck, EntryNamesFollowTheManagedFolderRules) {
  struct Case {
    std::vector<ZipEntry> attachments;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"attachments/COM0.pdf", "x"}, {"attachments/.hidden", "y"}}, ""},
      {{{"attachments/\xD9\x85\xD9\x84\xD9\x81.pdf", "arabic"}}, ""},
      {{{"Attachments/a.pdf", "x"}}, "BACKUP_CORRUPTED"},
      {{{"attachments/CON.pdf", "x"}}, "BACKUP_CORRUPTED"},
      {{{"attachments/a.", "x"}}, "BACKUP_CORRUPTED"},
      {{{"attachments/sub/a.pdf", "x"}}, "BACKUP_CORRUPTED"},
      {{{"attachments/link", "target", 0120777}}, "BACKUP_CORRUPTED"},
      {{{"attachments/", ""}}, "BACKUP_CORRUPTED"},
      {{{"other.txt", "x"}}, "BACKUP_CORRUPTED"},
  };
  for (const auto& c : cases) {
    // Manifest and checksums are computed for each payload, bad names included, so a refusal comes
    // from the entry's name or mode and not from a mismatch elsewhere.
    auto entries = valid_entries(c.attachments);
    EXPECT_EQ(validate(entries), c.expected) << c.attachments.front().name;
  }
  // Two entries of one name (libzip will not write them: the names are made equal afterwards).
  auto same_name = [](const std::string& from, const std::string& to) {
    // A ZIP holds each name in the local header and again in the central directory, so all
    // occurrences are replaced. Both names must have the same length, or the stored offsets and
    // sizes would no longer fit. The search resumes at the replaced spot, so the new name must not
    // contain the old one, or the loop would not end.
    return [from, to](std::string& bytes) {
      for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
        bytes.replace(at, from.size(), to);
    };
  };
  EXPECT_EQ(validate(valid_entries({{"attachments/a.pdf", "x"}, {"attachments/Q.pdf", "y"}}),
                     same_name("attachments/Q.pdf", "attachments/a.pdf")),
            "BACKUP_CORRUPTED");
  EXPECT_EQ(validate(valid_entries({{"database.sqlitQ", "again"}}), same_name("database.sqlitQ", "database.sqlite")),
            "BACKUP_CORRUPTED");
  // Case-folded duplicates are two different names.
  EXPECT_EQ(validate(valid_entries({{"attachments/A.pdf", "1"}, {"attachments/a.pdf", "2"}})), "");
}

TEST(BackupArchiveCheck, ManifestAndChecksumsMustDescribeThePayload) {
  auto with_manifest = [](std::string manifest) {
    auto e = valid_entries({{"attachments/a.pdf", "x"}});
    // Entry 0 is the database, 1 the attachment and 2 the manifest. The checksums stay valid, as
    // they do not cover the manifest.
    e[2].content = std::move(manifest);
    return validate(e);
  };
  // Schema 7 is above the accepted 6 and gets a code of its own, whereas schema 0 is treated as
  // damage.
  EXPECT_EQ(with_manifest(manifest_text(1, 7)), "BACKUP_NEWER_VERSION");
  EXPECT_EQ(with_manifest(manifest_text(1, 0)), "BACKUP_CORRUPTED");
  EXPECT_EQ(with_manifest(manifest_text(1, 6, 1)), "BACKUP_CORRUPTED");
  EXPECT_EQ(with_manifest(manifest_text(1, 6, 2, false)), "BACKUP_CORRUPTED");
  // The manifest claims two attachments where the archive holds one.
  EXPECT_EQ(with_manifest(manifest_text(2)), "BACKUP_CORRUPTED");
  EXPECT_EQ(with_manifest("not json"), "BACKUP_CORRUPTED");

  auto with_checksums = [](const std::function<void(BackupChecksums&)>& edit) {
    auto e = valid_entries({{"attachments/a.pdf", "x"}});
    BackupChecksums sums{{"database.sqlite", sha256_hex("database bytes")}, {"attachments/a.pdf", sha256_hex("x")}};
    edit(sums);
    e[3].content = serialize_backup_checksums(sums);
    return validate(e);
  };
  // The unchanged map passes, which shows that the refusals below come from their edits alone.
  EXPECT_EQ(with_checksums([](BackupChecksums&) {}), "");
  // The list must name the payload exactly: one name too many is refused, and so is one too few.
  EXPECT_EQ(with_checksums([](BackupChecksums& s) { s["manifest.json"] = sha256_hex("m"); }), "BACKUP_CORRUPTED");
  EXPECT_EQ(with_checksums([](BackupChecksums& s) { s.erase("attachments/a.pdf"); }), "BACKUP_CORRUPTED");
  // The same digest in capitals is refused: the hex text must be lowercase, not merely equal in
  // value.
  EXPECT_EQ(with_checksums([](BackupChecksums& s) {
              for (auto& c : s["database.sqlite"]) c = static_cast<char>(std::toupper(c));
            }),
            "BACKUP_CORRUPTED");
  EXPECT_EQ(with_checksums([](BackupChecksums& s) { s["attachments/a.pdf"] = sha256_hex("y"); }), "BACKUP_CORRUPTED");
}

TEST(BackupFileNames, SafeNamesTable) {
  for (std::string ok : {"a.txt", "com10.txt", "COM0", "LPT0.doc", ".hidden", "\xD9\x85\xD9\x84\xD9\x81.pdf", "con1"})
    EXPECT_TRUE(is_safe_file_name(ok)) << ok;
  // A device name is judged by the part before the first dot, in either case: NUL.tar.gz and
  // Con.txt are refused, while con1 and com10.txt above are merely longer words. The bytes C2 85
  // are a control character in valid UTF-8; FF FE is not UTF-8 at all.
  for (std::string bad : {"", ".", "..", "...", "con", "Con.txt", "lpt9.doc", "NUL.tar.gz", "a:b", "a.", "a ",
                          "a/b", "a\\b", "a\tb", "a\x7f", "a\xC2\x85", "q?", "\xFF\xFE"})
    EXPECT_FALSE(is_safe_file_name(bad)) << bad;
}

// A small sealed backup: every single byte changed anywhere in it is refused,
// and nothing is left in the folder the reader works in.
TEST(BackupOpen, EverySingleByteChangeIsRefused) {
  TempDir dir;
  std::array<std::uint8_t, 32> k{};
  std::iota(k.begin(), k.end(), std::uint8_t{5});
  const DataKey key(k);
  const SecurityFile header = testing::sample_security_header();
  write_zip(dir.path() / "a.zip", valid_entries({}));
  ASSERT_TRUE(seal_archive_file(dir.path() / "a.zip", key, header, dir.path() / "b.qxvbackup").ok());
  const std::string good = testing::slurp(dir.path() / "b.qxvbackup");
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  BackupCredential vault_key;
  {
    // The inner block destroys the opened backup before the folder is looked at, since its working
    // files may exist for as long as it is held.
    auto opened = open_backup(dir.path() / "b.qxvbackup", &key, vault_key, work);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(testing::slurp(opened->archive), testing::slurp(dir.path() / "a.zip"));
    EXPECT_EQ(code_of(validate_backup_archive(opened->archive, opened->envelope_version)), "");
  }
  EXPECT_TRUE(testing::names_in(work).empty());
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    // Flipping one bit guarantees a different byte, and often a plausible one: '1' (0x31) becomes
    // '5' (0x35), so a digit in the JSON still parses and must be caught by other means.
    bad[i] = static_cast<char>(bad[i] ^ 0x04);
    testing::put(dir.path() / "bad.qxvbackup", bad);
    auto opened = open_backup(dir.path() / "bad.qxvbackup", &key, vault_key, work);
    // No particular code is asked for, since the refusal may depend on which part of the envelope
    // was hit.
    EXPECT_FALSE(opened.ok()) << "byte " << i;
    // Stops at the first leftover, which would otherwise make all later bytes fail as well.
    ASSERT_TRUE(testing::names_in(work).empty()) << "byte " << i;
  }
  // Text after the envelope, and a key after the ciphertext, are refused too.
  for (std::string tail : {std::string("x"), std::string(",\"more\":1}")}) {
    std::string bad = good;
    // The closing brace is dropped because this tail brings its own: the result is still one
    // well-formed object, with an extra key after the ciphertext. The tail "x" instead follows a
    // complete object.
    if (tail.front() == ',') bad.pop_back();
    testing::put(dir.path() / "bad.qxvbackup", bad + tail);
    auto opened = open_backup(dir.path() / "bad.qxvbackup", &key, vault_key, work);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code(), "BACKUP_CORRUPTED");
  }
  // Another key, or none: the current key does not match.
  const DataKey other = DataKey::random();
  EXPECT_EQ(open_backup(dir.path() / "b.qxvbackup", &other, vault_key, work).error().code(), "BACKUP_KEY_MISMATCH");
  EXPECT_EQ(open_backup(dir.path() / "b.qxvbackup", nullptr, vault_key, work).error().code(), "BACKUP_KEY_MISMATCH");
}

// The ciphertext need not come last: a file with the keys in another order opens too.
TEST(BackupOpen, KeysInAnotherOrderStillOpen) {
  TempDir dir;
  const DataKey key = DataKey::random();
  const SecurityFile header = testing::sample_security_header();
  write_zip(dir.path() / "a.zip", valid_entries({}));
  ASSERT_TRUE(seal_archive_file(dir.path() / "a.zip", key, header, dir.path() / "b.qxvbackup").ok());
  auto value = ojson::parse(testing::slurp(dir.path() / "b.qxvbackup"));
  // ojson keeps keys in the order they are added, so these assignments set the order in the file:
  // the ciphertext now comes before the version and the nonce.
  ojson reordered = ojson::object();
  reordered["ciphertext"] = value["ciphertext"];
  reordered["version"] = value["version"];
  reordered["nonce"] = value["nonce"];
  reordered["security"] = value["security"];
  testing::put(dir.path() / "r.qxvbackup", reordered.dump());
  BackupCredential vault_key;
  auto opened = open_backup(dir.path() / "r.qxvbackup", &key, vault_key, dir.path());
  ASSERT_TRUE(opened.ok()) << opened.error().code();
  EXPECT_EQ(testing::slurp(opened->archive), testing::slurp(dir.path() / "a.zip"));
}

}  // namespace
}  // namespace tavrilo::backup
