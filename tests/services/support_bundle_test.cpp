// The support bundle's archive and its file: entries, their exact bytes and ZIP
// fields, the OS version, and where (and how) the file may be written.
#include "services/support_bundle.h"

#include <gtest/gtest.h>

#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/zip_entries.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::put;
using testing::read_zip;
using testing::slurp;
using testing::TempDir;
using testing::zip_names;

AppSettings settings_of(std::string language, std::string theme) {
  AppSettings s;
  s.language = std::move(language);
  s.theme = std::move(theme);
  // This format and the 42 minutes below are easy to find in the output, so a search for them
  // shows whether settings other than language and theme got in.
  s.date_format = "dd/MM/yyyy";
  s.lock_timeout_minutes = 42;
  s.keep_running_in_tray = true;
  return s;
}

TEST(SupportSystemJson, KnownValuesOnlySortedAndIndented) {
  // The keys are in alphabetical order at both levels. The version macro is joined to the literals
  // at compile time, so the expected text follows the build, while the architecture and the OS
  // family are fixed to x86_64 and linux.
  EXPECT_EQ(support_system_json(settings_of("ar", "dark"), 6, "6.1.0"),
            "{\n"
            "  \"applicationVersion\": \"" QADERLY_VERSION "\",\n"
            "  \"architecture\": \"x86_64\",\n"
            "  \"osFamily\": \"linux\",\n"
            "  \"osVersion\": \"6.1.0\",\n"
            "  \"schemaMigrationVersion\": 6,\n"
            "  \"settings\": {\n"
            "    \"language\": \"ar\",\n"
            "    \"theme\": \"dark\"\n"
            "  }\n"
            "}");
  // A language or theme outside the known ones is written as null instead of being copied. A
  // migration version of 0 is a real value and stays a number.
  const std::string unknown = support_system_json(settings_of("fr", "auto"), 0, std::nullopt);
  EXPECT_NE(unknown.find("\"osVersion\": null,"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("\"schemaMigrationVersion\": 0,"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("\"language\": null,\n    \"theme\": null\n"), std::string::npos) << unknown;
  // A known code in capitals is not copied as it was typed either.
  EXPECT_EQ(support_system_json(settings_of("EN", "Light "), 3, std::nullopt).find("\"EN\""), std::string::npos);
  // Nothing else of the settings ever appears.
  EXPECT_EQ(unknown.find("42"), std::string::npos);
  EXPECT_EQ(unknown.find("dd/MM"), std::string::npos);
}

TEST(OsVersion, ThreeShortNumbersOrNothing) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"6.1.0-18-amd64", "6.1.0"},
      {"5.10.209", "5.10.209"},
      {"10.0.22631", "10.0.22631"},
      {"10.0.99999", "10.0.99999"},
      {"10.0.100000", std::nullopt},
      {"6.1", std::nullopt},
      {"6.1.0.1", std::nullopt},
      {"6..0", std::nullopt},
      {".6.1.0", std::nullopt},
      {"6.1.", std::nullopt},
      {"", std::nullopt},
      {"linux", std::nullopt},
  };
  for (const auto& [release, version] : cases) EXPECT_EQ(os_version_from_release(release), version) << release;
  EXPECT_EQ(take_leading_digits_and_dots("6.1.0-rc2"), "6.1.0");
  // Reading stops at the first other character, so a text that starts with a letter gives nothing.
  EXPECT_EQ(take_leading_digits_and_dots("x6.1"), "");
  // The running kernel's version has the same shape, when there is one.
  if (auto v = os_version()) {
    // A version that was accepted must pass through again unchanged, which checks its shape
    // without knowing the machine's kernel.
    EXPECT_EQ(os_version_from_release(*v), v);
  }
}

TEST(WriteSupportBundle, WithoutLogsHoldsExactlyThreeEntries) {
  TempDir dir;
  // The folder has no logs in it, which is not an error: recent-codes.log is still added, with no
  // content.
  auto bytes = write_support_bundle(dir.path(), settings_of("en", "system"), 6, "6.1.0");
  ASSERT_TRUE(bytes.ok());
  const auto entries = read_zip(*bytes);
  EXPECT_EQ(zip_names(entries), (std::vector<std::string>{"README.txt", "system.json", "recent-codes.log"}));
  // This stops the test before the lines below index entries that are not there.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].content, support_bundle_readme());
  EXPECT_EQ(entries[1].content, support_system_json(settings_of("en", "system"), 6, "6.1.0"));
  EXPECT_EQ(entries[2].content, "");
  // The same inputs give the same bytes, whatever the time.
  EXPECT_EQ(write_support_bundle(dir.path(), settings_of("en", "system"), 6, "6.1.0").value(), *bytes);
}

TEST(WriteSupportBundle, ReadmeIsTheFixedBilingualText) {
  const std::string_view readme = support_bundle_readme();
  ASSERT_TRUE(readme.starts_with("\xEF\xBB\xBF"));
  std::vector<std::string> lines;
  std::string_view rest = readme.substr(3);
  // Every line, the last one too, must end in CR LF. The assertion also protects the step forward:
  // npos + 2 wraps round to 1, and the loop would creep on by single characters.
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    ASSERT_NE(end, std::string_view::npos) << "a line without CR LF";
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "حزمة دعم قادرلي / Qaderly support bundle");
  for (int empty : {1, 4, 7}) EXPECT_EQ(lines[empty], "") << empty;
  EXPECT_TRUE(lines[3].starts_with("Contains only: application version"));
  EXPECT_EQ(lines[6],
            "Never contains the database, documents, backups, keys, passwords, recovery keys, file paths, usernames, "
            "names, office details, emails, phone numbers, national IDs or legal record content. Unrecognized log "
            "lines are dropped.");
  EXPECT_EQ(lines[10],
            "logs/*.log: up to 14 recent files, 1 MiB each; recent-codes.log: last 200 recognized errors. Linux "
            "version means kernel version; unavailable OS versions are null.");
  EXPECT_TRUE(lines[11].starts_with("السجلات: حتى ١٤ ملفًا حديثًا"));
}

TEST(WriteSupportBundle, LogsNumberedOldestFirstAndEveryEntryDeflatedAt1980) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  fs::create_directory(logs);
  // Twenty daily files against a limit of fourteen leave days 7 to 20. Day 7 becomes logs/01.log
  // at entries[2], day 9 is entries[4] and day 20 is entries[15].
  for (int day = 1; day <= 20; ++day) {
    char name[32];
    std::snprintf(name, sizeof name, "tavrilo.log.2026-01-%02d", day);
    char line[128];
    std::snprintf(line, sizeof line,
                  "2026-01-%02dT10:00:00.000001Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"\n",
                  day);
    // Day 9 is among the fourteen kept, so its unrecognized text tests an entry whose whole
    // content is dropped.
    put(logs / name, day == 9 ? std::string("noise without a line feed") : std::string(line));
  }
  auto bytes = write_support_bundle(dir.path(), settings_of("ar", "light"), 6, std::nullopt);
  ASSERT_TRUE(bytes.ok());
  const auto entries = read_zip(*bytes);
  std::vector<std::string> expected = {"README.txt", "system.json"};
  for (int n = 1; n <= 14; ++n) {
    expected.push_back(std::string("logs/") + (n < 10 ? "0" : "") + std::to_string(n) + ".log");
  }
  expected.push_back("recent-codes.log");
  ASSERT_EQ(zip_names(entries), expected);
  // The line is rebuilt, not copied: the fraction of a second, the module name and the quotes
  // round the code are gone.
  EXPECT_EQ(entries[2].content, "2026-01-07T10:00:00Z ERROR command failed error_code=APP_LOCKED\n");
  EXPECT_EQ(entries[4].content, "");  // the 9th's noise: the entry is still there
  EXPECT_EQ(entries[15].content, "2026-01-20T10:00:00Z ERROR command failed error_code=APP_LOCKED\n");
  EXPECT_EQ(entries.back().content.substr(0, 21), "2026-01-07T10:00:00Z ");
  // Fourteen kept files less the one with noise give thirteen recognized lines, and the 21
  // characters checked above are the first line's time and the space after it.
  EXPECT_EQ(std::count(entries.back().content.begin(), entries.back().content.end(), '\n'), 13);
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, 8) << e.name << ": Deflate";
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below:
    // 0x0021 is 0, 1 and 1, or 1 January 1980. A fixed date keeps the archive independent of the
    // clock.
    EXPECT_EQ(e.dos_date, 0x0021) << e.name;
    EXPECT_EQ(e.dos_time, 0x0000) << e.name;
    // The upper 16 bits hold the Unix mode: a regular file that its owner alone may read and
    // write.
    EXPECT_EQ(e.external_attributes, 0100600u << 16) << e.name;
    EXPECT_EQ(e.extra_length, 0) << e.name << ": no extra fields, no ZIP64";
  }
  // The log files' own names never appear.
  EXPECT_EQ(bytes->find("tavrilo.log"), std::string::npos);
}

TEST(WriteSupportBundle, ALogsFolderThatIsAFileFailsTheWhole) {
  TempDir dir;
  put(dir.path() / "logs", "x");
  auto bytes = write_support_bundle(dir.path(), settings_of("ar", "light"), 6, std::nullopt);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().code(), "OPERATION_FAILED");
}

TEST(SupportBundlePath, ZipInAnyCaseStaysElseTheLastExtensionBecomesZip) {
  // Only the last extension is replaced, so bundle.tar.gz becomes bundle.tar.zip. A name such as
  // .zip has no extension for std::filesystem, as its only dot comes first, and so it gains one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/o/bundle.zip", "/o/bundle.zip"},       {"/o/Bundle.ZIP", "/o/Bundle.ZIP"},
      {"/o/b.Zip", "/o/b.Zip"},                 {"/o/notes.txt", "/o/notes.zip"},
      {"/o/bundle", "/o/bundle.zip"},           {"/o/bundle.tar.gz", "/o/bundle.tar.zip"},
      {"/o/bundle.zipx", "/o/bundle.zip"},      {"/o/bundle.", "/o/bundle.zip"},
      {"/o/.zip", "/o/.zip.zip"},               {"/o/حزمة.txt", "/o/حزمة.zip"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(support_bundle_path(in), fs::path(out)) << in;
}

class WriteBundleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data / "attachments");
    fs::create_directory(out);
  }
  // root must stay declared before data and out: members are initialized in this order, and both
  // paths are built from it.
  TempDir root;
  fs::path data = root.path() / "TavriloVandi";
  fs::path out = root.path() / "out";
};

TEST_F(WriteBundleFile, WritesANewFileUnderTheZipName) {
  ASSERT_TRUE(write_bundle_file(data, out / "notes.txt", "PK bytes").ok());
  EXPECT_EQ(testing::names_in(out), std::vector<std::string>{"notes.zip"});
  EXPECT_EQ(slurp(out / "notes.zip"), "PK bytes");
  // The mask leaves only the read, write and execute bits, which must be 0600.
  EXPECT_EQ(fs::status(out / "notes.zip").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_bundle_file(data, out / "Bundle.ZIP", "b").ok());
  EXPECT_EQ(slurp(out / "Bundle.ZIP"), "b");
}

TEST_F(WriteBundleFile, NeverInsideTheDataFolderEvenThroughALink) {
  fs::create_directory_symlink(data / "attachments", out / "looks-outside");
  // The paths through the link and through .. do not lie inside by their text alone; they have to
  // be resolved before they are compared.
  for (const fs::path& p : {data / "b.zip", data / "attachments" / "b.zip", data / "security.json",
                            out / "looks-outside" / "b.zip", data / ".." / "TavriloVandi" / "b.zip"}) {
    Status s = write_bundle_file(data, p, "x");
    EXPECT_EQ(s.ok() ? "" : s.error().code(), "VALIDATION_FAILED") << p;
  }
  EXPECT_EQ(testing::names_in(data), std::vector<std::string>{"attachments"});
  EXPECT_TRUE(testing::names_in(data / "attachments").empty());
  // A folder beside it whose name begins the same is outside.
  fs::create_directory(root.path() / "TavriloVandi2");
  // A plain comparison of the leading text would refuse this path, so whole folder names have to
  // be compared.
  EXPECT_TRUE(write_bundle_file(data, root.path() / "TavriloVandi2" / "b.zip", "x").ok());
  // No folder at all, or one that does not exist.
  EXPECT_EQ(write_bundle_file(data, "b.zip", "x").error().code(), "VALIDATION_FAILED");
  // A missing folder is an I/O failure, not a validation one.
  EXPECT_EQ(write_bundle_file(data, out / "missing" / "b.zip", "x").error().kind(), ErrorKind::Io);
}

TEST_F(WriteBundleFile, AnExistingFileIsRefusedAndKept) {
  put(out / "b.zip", "the lawyer's own file");
  EXPECT_EQ(write_bundle_file(data, out / "b.zip", "new").error().code(), "OPERATION_FAILED");
  // b.txt is turned into b.zip before the file is created, so it meets the same existing file.
  EXPECT_EQ(write_bundle_file(data, out / "b.txt", "new").error().code(), "OPERATION_FAILED");
  EXPECT_EQ(slurp(out / "b.zip"), "the lawyer's own file");
  // A link of that name is refused too, and what it points to is untouched.
  put(root.path() / "target", "pointed to");
  fs::create_symlink(root.path() / "target", out / "l.zip");
  EXPECT_EQ(write_bundle_file(data, out / "l.zip", "new").error().code(), "OPERATION_FAILED");
  EXPECT_EQ(slurp(root.path() / "target"), "pointed to");
}

TEST_F(WriteBundleFile, AFailedWriteOrFlushLeavesNoFile) {
  for (files::Op op : {files::Op::Create, files::Op::Write, files::Op::Sync, files::Op::SyncDir}) {
    testing::FaultPlan plan(out);
    // Armed with 0, the plan lets the whole write succeed and records its operations, which shows
    // where each kind comes.
    plan.arm(0, testing::FaultPlan::Mode::Once);
    ASSERT_TRUE(write_bundle_file(data, out / "probe.zip", "bytes").ok());
    fs::remove(out / "probe.zip");
    const auto ops = plan.ops();
    const auto at = std::find(ops.begin(), ops.end(), op);
    ASSERT_NE(at, ops.end());
    // The position found counts from 0 and the plan counts from 1: an operation at index 2 is
    // failed by arming 3. The second write repeats the first under another name, so the position
    // still holds.
    plan.arm(static_cast<std::size_t>(at - ops.begin()) + 1, testing::FaultPlan::Mode::Once);
    Status s = write_bundle_file(data, out / "b.zip", "bytes");
    EXPECT_EQ(s.ok() ? "" : s.error().code(), "OPERATION_FAILED");
    // Wherever the failure falls, the file already begun must be gone; the probe was removed above
    // so that the folder can be expected empty.
    EXPECT_TRUE(testing::names_in(out).empty()) << static_cast<int>(op);
  }
}

}  // namespace
}  // namespace tavrilo
