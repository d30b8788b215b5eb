// Which log files the support bundle takes and how much of each it reads.
#include "logging/bundle_logs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "logging/log_sanitizer.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo::logging {
namespace {

namespace fs = std::filesystem;
using testing::put;
using testing::TempDir;

// A failure line whose rebuilt form names its file, so each text shows where it came from.
std::string failure_at(int day, int second = 0) {
  // snprintf cuts a text that outgrows the buffer, which would lose the line feed that ends the
  // line; two-digit days and seconds fit.
  char line[160];
  std::snprintf(line, sizeof line,
                "2026-01-%02dT10:00:%02d.000001Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"\n",
                day, second);
  return line;
}
// The line the filter makes of failure_at(day, second): fraction, target and quotes are gone, the
// line feed stays. Entries of recent_failures have no line feed, so the tests add one before
// comparing.
std::string rebuilt_at(int day, int second = 0) {
  char line[96];
  std::snprintf(line, sizeof line, "2026-01-%02dT10:00:%02dZ ERROR command failed error_code=APP_LOCKED\n", day,
                second);
  return line;
}
// The day is padded to two digits so that names sort by date: 09 comes before 10.
std::string dated(int day) {
  char name[32];
  std::snprintf(name, sizeof name, "tavrilo.log.2026-01-%02d", day);
  return name;
}

TEST(GatherBundleLogs, NoLogsFolderGivesNothing) {
  TempDir dir;
  auto logs = gather_bundle_logs(dir.path());
  ASSERT_TRUE(logs.ok());
  EXPECT_TRUE(logs->files.empty());
  EXPECT_TRUE(logs->recent_failures.empty());
}

TEST(GatherBundleLogs, LogsThatIsNoFolderFails) {
  TempDir dir;
  put(dir.path() / "logs", "a file");
  EXPECT_EQ(gather_bundle_logs(dir.path()).error().kind(), ErrorKind::Operation);
  fs::remove(dir.path() / "logs");
  TempDir elsewhere;
  // A link is refused even though it leads to a real, empty folder, with the same error kind as a
  // plain file.
  fs::create_directory_symlink(elsewhere.path(), dir.path() / "logs");
  EXPECT_EQ(gather_bundle_logs(dir.path()).error().kind(), ErrorKind::Operation);
}

TEST(GatherBundleLogs, TakesTheNewest14ByNameOldestFirst) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  fs::create_directory(logs);
  for (int day = 1; day <= 20; ++day) put(logs / dated(day), failure_at(day));
  // The plain name is a prefix of the dated ones and sorts before them. Its line carries day 31,
  // so choosing by content instead of by name would wrongly take it.
  put(logs / "tavrilo.log", failure_at(31));
  auto got = gather_bundle_logs(dir.path());
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->files.size(), 14u);
  // Of 21 files the 14 last names are days 7 to 20, so index 0 is day 7 and index 13 is day 20.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(got->files[i], rebuilt_at(7 + i)) << i;
  ASSERT_EQ(got->recent_failures.size(), 14u);
  EXPECT_EQ(got->recent_failures.front() + "\n", rebuilt_at(7));

  // With fewer dated files the plain name is taken too, first.
  for (int day = 1; day <= 10; ++day) fs::remove(logs / dated(day));
  // Days 11 to 20 and the plain file remain, 11 files in all, which is below the limit of 14.
  got = gather_bundle_logs(dir.path());
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->files.size(), 11u);
  EXPECT_EQ(got->files[0], rebuilt_at(31));
  EXPECT_EQ(got->files[1], rebuilt_at(11));
}

TEST(GatherBundleLogs, OnlyRegularFilesOfTheExactNames) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  fs::create_directory(logs);
  TempDir elsewhere;
  put(elsewhere.path() / "secret.log", failure_at(9));
  // Near misses of the name: unpadded numbers, a suffix, capitals, a day that does not exist, an
  // early year, another name and a non-ASCII digit. Each file holds a valid failure line, so one
  // taken by mistake would show up in the result.
  for (const char* name : {"tavrilo.log.2026-1-1", "tavrilo.log.2026-01-01.old", "TAVRILO.LOG.2026-01-01",
                           "tavrilo.log.2026-02-30", "tavrilo.log.1999-12-31", "notes.txt", "tavrilo.log.2026-01-0\xD9\xA1"})
    put(logs / name, failure_at(1));
  // From here the names are right but the items are a folder, a link and a pipe, none of them a
  // regular file.
  fs::create_directory(logs / "tavrilo.log.2026-01-02");
  put(logs / "tavrilo.log.2026-01-02" / "inside", failure_at(2));
  fs::create_symlink(elsewhere.path() / "secret.log", logs / "tavrilo.log.2026-01-03");
  // A plain blocking open of a pipe for reading waits for a writer, so the type has to be known
  // before the file is opened.
  ASSERT_EQ(::mkfifo((logs / "tavrilo.log.2026-01-04").c_str(), 0600), 0);
  put(logs / "tavrilo.log.2026-01-05", failure_at(5));
  auto got = gather_bundle_logs(dir.path());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->files, std::vector<std::string>{rebuilt_at(5)});
}

TEST(GatherBundleLogs, ReadsTheLastMebibyteOfEachFile) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  fs::create_directory(logs);
  // The two lines differ only in their second, which shows which of them survived the read.
  const std::string first = failure_at(1, 1);
  const std::string last = failure_at(1, 2);
  // Exactly 1 MiB: read whole, the first line kept.
  std::string exact = first + std::string(kBundleBytesPerFile - first.size() - last.size() - 1, 'x') + "\n" + last;
  ASSERT_EQ(exact.size(), kBundleBytesPerFile);
  put(logs / dated(1), exact);
  // One byte more: the first byte goes, and with it the rest of the first line.
  put(logs / dated(2), "y" + exact);
  auto got = gather_bundle_logs(dir.path());
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->files.size(), 2u);
  EXPECT_EQ(got->files[0], rebuilt_at(1, 1) + rebuilt_at(1, 2));
  // The tail starts exactly at the first byte of the first line, which therefore looks whole. It
  // is dropped all the same, because a text read from inside a file loses everything up to its
  // first line feed.
  EXPECT_EQ(got->files[1], rebuilt_at(1, 2));
  // A file without any line feed yields an empty text, still listed.
  put(logs / dated(3), "2026-01-03T10:00:00Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"");
  got = gather_bundle_logs(dir.path());
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->files.size(), 3u);
  EXPECT_EQ(got->files[2], "");
}

TEST(GatherBundleLogs, RecentFailuresSpanFilesAndKeepTheNewest200) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  fs::create_directory(logs);
  for (int day = 1; day <= 5; ++day) {
    std::string text;
    for (int s = 0; s < 50; ++s) text += failure_at(day, s);
    put(logs / dated(day), text);
  }
  auto got = gather_bundle_logs(dir.path());
  ASSERT_TRUE(got.ok());
  // Five files of 50 failures make 250. The oldest 50, all of day 1, fall out, so the list starts
  // at day 2, second 0.
  ASSERT_EQ(got->recent_failures.size(), 200u);
  EXPECT_EQ(got->recent_failures.front() + "\n", rebuilt_at(2, 0));
  EXPECT_EQ(got->recent_failures.back() + "\n", rebuilt_at(5, 49));
  // The limit of 200 holds for the shared list only; each file's own text keeps all of its 50
  // lines.
  for (const std::string& text : got->files) EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
}

TEST(GatherBundleLogs, AFolderOrFileThatCannotBeReadFailsTheWhole) {
  TempDir dir;
  const fs::path logs = dir.path() / "logs";
  fs::create_directory(logs);
  put(logs / dated(1), failure_at(1));
  put(logs / dated(2), failure_at(2));
  for (files::Op op : {files::Op::Stat, files::Op::List, files::Op::Read}) {
    testing::FaultPlan plan(dir.path());
    plan.arm(0, testing::FaultPlan::Mode::Once);
    // Armed with 0, the plan fails nothing, and this run records the sequence of operations from
    // which the one to fail is picked.
    ASSERT_TRUE(gather_bundle_logs(dir.path()).ok());
    const auto ops = plan.ops();
    // Fail the last operation of this kind: the second file's, where there is one.
    std::size_t n = 0;
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (ops[i] == op) n = i + 1;
    // Operations are numbered from 1, so n is still 0 if this kind was never used, and arming with
    // 0 would test nothing.
    ASSERT_GT(n, 0u);
    plan.arm(n, testing::FaultPlan::Mode::Once);
    auto got = gather_bundle_logs(dir.path());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().code(), "OPERATION_FAILED");
    // The error is of kind Io, unlike the Operation kind for a "logs" that is no folder. The file
    // that can still be read does not rescue the result.
    EXPECT_EQ(got.error().kind(), ErrorKind::Io);
  }
}

}  // namespace
}  // namespace tavrilo::logging
