// The pure parts of an export: the CSV text field with its formula guard, the
// folder-name encoder, the stamp, the manifest's written form, the destination
// check and the file hash.
#include "services/export_service.h"

#include <gtest/gtest.h>

#include "backup/format.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using exports::csv_text_field;
using exports::encode_export_file_name;

// Every field comes out in double quotes with inner quotes doubled, even an empty one. The guard
// is one apostrophe put just inside the opening quote; the text itself, leading spaces included,
// stays as it was. It is set when the first character past any leading spaces is =, +, - or @, or
// when the text starts with a tab, a line break or an apostrophe. Since 'x becomes ''x, taking one
// leading apostrophe off a guarded field gives back the exact text.
TEST(ExportCsvTextField, QuotesEveryTextAndGuardsFormulas) {
  struct Case {
    std::string text;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"أحمد علي", "\"أحمد علي\""},
      {"a\"b", "\"a\"\"b\""},
      {"a,b\nc\r\nd", "\"a,b\nc\r\nd\""},
      {"=1+2", "\"'=1+2\""},
      {"+1", "\"'+1\""},
      {"-1", "\"'-1\""},
      {"-5", "\"'-5\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"   =1", "\"'   =1\""},
      {"\xC2\xA0\xE3\x80\x80+x", "\"'\xC2\xA0\xE3\x80\x80+x\""},  // no-break and ideographic spaces
      {"'x", "\"''x\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      {"\nx", "\"'\nx\""},
      {" letters", "\" letters\""},
      {"   ", "\"   \""},
      {"a=b", "\"a=b\""},
      {"\"=x\"", "\"\"\"=x\"\"\""},  // a quote first: not a formula
      {"=\"a\"", "\"'=\"\"a\"\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_text_field(c.text), c.field) << c.text;
}

// Whatever is not kept is written byte by byte as ~ and two uppercase hex digits, so the slash in
// 12/2024 (byte 2F) gives 12~2F2024. The tilde is itself escaped, so a ~ in the result starts a
// triple and cannot be mistaken for typed text. Dots are escaped too, which keeps a value of ..
// from naming the parent folder.
TEST(ExportFileNameEncoding, KeepsLettersAndDigitsOfAnyScript) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"12/2024", "12~2F2024"},
      {"45 B", "45~20B"},
      {"a.b~c", "a~2Eb~7Ec"},
      {"A-1_b", "A-1_b"},
      {"قضية-٤٥", "قضية-٤٥"},
      {"\\:*?\"<>|", "~5C~3A~2A~3F~22~3C~3E~7C"},
      {"x\xE2\x80\x94y", "x~E2~80~94y"},  // an em dash: three bytes, three triples
      {"\xFF", "~FF"},                    // not UTF-8: the byte alone
      {"..", "~2E~2E"},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_export_file_name(c.text), c.encoded) << c.text;
  EXPECT_EQ(exports::encode_file_name_char(U'\u0661'), "\xD9\xA1");
  EXPECT_EQ(exports::encode_file_name_char(U'\u2167'), "\xE2\x85\xA7");  // a letter number stays
}

// The form is YYYY-MM-DD-HHMM, and the date must exist in the calendar: 29 February passes for
// 2024 but not for 2025, which is no leap year.
TEST(ExportStamp, OnlyRealLocalTimesOfTheFixedForm) {
  for (const char* good : {"2026-12-14-1803", "2024-02-29-0000", "2026-01-31-2359"})
    EXPECT_TRUE(exports::is_export_stamp(good)) << good;
  // Some of these have the right shape with a value out of range, such as hour 24 or minute 60;
  // the rest break the shape by a separator, a letter or the length.
  for (const char* bad : {"2026-02-30-1200", "2025-02-29-1200", "2026-12-14-2400", "2026-12-14-1260",
                          "2026-12-14-18:03", "2026/12/14-1803", "2026-13-01-1200", "2026-00-10-1200",
                          "2026-12-00-1200", "2026-12-14-180", "2026-12-14-18a3", "", "2026-01-05-10-00-00"})
    EXPECT_FALSE(exports::is_export_stamp(bad)) << bad;
}

// The whole text is compared, so key order, the two-space indent and unescaped Arabic names are
// all part of the contract. The application version is not set on the manifest here, so the
// literal 0.2.4 has to follow the serializer's value.
TEST(ExportManifest, IndentedUtf8WithoutAFinalLineEnd) {
  exports::ExportManifest m;
  m.schema_version = 3;
  m.created_at = "2026-01-01T00:00:00Z";
  m.scope = "case";
  m.case_id = "22222222-2222-4222-8222-000000000001";
  // Added first but expected last: entries are written in name order, not in the order they were
  // added. The missing row count must appear as null, not be left out.
  m.files["documents/عقد.pdf"] = {std::nullopt, 3, std::string(64, 'a')};
  m.files["cases.csv"] = {1, 10, std::string(64, 'b')};
  auto text = exports::serialize_export_manifest(m);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n"
            "  \"formatVersion\": 1,\n"
            "  \"applicationVersion\": \"0.2.4\",\n"
            "  \"schemaVersion\": 3,\n"
            "  \"createdAt\": \"2026-01-01T00:00:00Z\",\n"
            "  \"encrypted\": false,\n"
            "  \"scope\": \"case\",\n"
            "  \"caseId\": \"22222222-2222-4222-8222-000000000001\",\n"
            "  \"files\": {\n"
            "    \"cases.csv\": {\n"
            "      \"rowCount\": 1,\n"
            "      \"sizeBytes\": 10,\n"
            "      \"sha256\": \"" + std::string(64, 'b') + "\"\n"
            "    },\n"
            "    \"documents/عقد.pdf\": {\n"
            "      \"rowCount\": null,\n"
            "      \"sizeBytes\": 3,\n"
            "      \"sha256\": \"" + std::string(64, 'a') + "\"\n"
            "    }\n"
            "  }\n"
            "}");
}

TEST(ExportDestination, OutsideTheDataFolderOnly) {
  testing::TempDir root;
  const fs::path data = root.path() / "TavriloVandi";
  fs::create_directories(data / "attachments");
  fs::create_directories(root.path() / "TavriloVandi-exports");
  testing::put(root.path() / "file.txt", "x");
  fs::create_directory_symlink(data / "attachments", root.path() / "store-link");

  // The folder's name begins with the data folder's whole name, so a check by plain string prefix
  // would wrongly refuse it. The trailing dot shows that the result is the resolved path, not the
  // one picked.
  auto ok = exports::validate_export_destination(data, root.path() / "TavriloVandi-exports" / ".");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, fs::canonical(root.path() / "TavriloVandi-exports"));

  struct Case {
    fs::path picked;
    std::string code;
  };
  // A path that exists but may not be used is a validation error; one that cannot be found is an
  // operation error.
  const std::vector<Case> refused = {
      {data, "VALIDATION_FAILED"},
      {data / "attachments", "VALIDATION_FAILED"},
      {root.path() / "store-link", "VALIDATION_FAILED"},  // a link into the data folder is followed
      {root.path() / "file.txt", "VALIDATION_FAILED"},
      {root.path() / "gone", "OPERATION_FAILED"},
  };
  for (const auto& c : refused) {
    auto r = exports::validate_export_destination(data, c.picked);
    ASSERT_FALSE(r.ok()) << c.picked;
    EXPECT_EQ(r.error().code(), c.code) << c.picked;
  }
}

TEST(ExportHash, ReadsTheFileBackInChunksAndStopsOnALock) {
  testing::TempDir dir;
  AppState state;
  std::vector<char> buffer(exports::kExportChunkBytes);
  // Two full chunks and a tail of seven bytes, so the last read fills only part of the buffer and
  // stale bytes behind it would change the hash.
  const std::string bytes(exports::kExportChunkBytes * 2 + 7, 'z');
  testing::put(dir.path() / "f", bytes);
  testing::put(dir.path() / "empty", "");
  auto entry = exports::hash_export_file(dir.path() / "f", state, state.current_generation(), buffer);
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->size_bytes, bytes.size());
  EXPECT_EQ(entry->sha256, sha256_hex(bytes));
  EXPECT_FALSE(entry->row_count.has_value());
  // The buffer still holds bytes of the previous file; an empty file must hash as no bytes at all.
  auto empty = exports::hash_export_file(dir.path() / "empty", state, state.current_generation(), buffer);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->sha256, sha256_hex(""));

  // The generation taken before the advance stands for work begun before a lock. The file is
  // empty, so the mismatch must be noticed even when there is no data to read.
  const std::uint64_t before = state.current_generation();
  state.advance_generation();
  auto locked = exports::hash_export_file(dir.path() / "empty", state, before, buffer);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(locked.error().code(), "APP_LOCKED");
  // The current generation is passed again, so the error comes from the absent file and not from
  // the lock.
  auto missing = exports::hash_export_file(dir.path() / "none", state, state.current_generation(), buffer);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code(), "OPERATION_FAILED");
}

}  // namespace
}  // namespace tavrilo
