// The log's line layout (the support bundle parses it byte for byte), the daily
// files, retention, the bounded queue and the events of a running back end.
#include "logging/logging.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <regex>

#include "logging/log_writer.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using logging::Level;

// The parts add up to whole microseconds since the epoch, read as UTC: 8h, 15min, 2s and 481516us
// on 2026-03-09 give 08:15:02.481516.
system_clock::time_point at(sys_days day, hours h, minutes m, seconds s, microseconds us) {
  return system_clock::time_point(day + h + m + s + us);
}

// A file that is missing or cannot be opened gives an empty list rather than a failure, so callers
// compare the content or the count. getline drops the newline, so a last line without one looks
// the same as a finished line.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The clock is read at each call, so the name belongs to the UTC day of that moment.
std::string today_file_name() { return logging::log_file_name(logging::log_day_of(system_clock::now())); }

// The line without its time stamp, after checking the stamp's form.
std::string without_time(const std::string& line) {
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z )");
  EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  // The stamp takes 27 characters (10 for the date, T, 8 for the time, a dot, 6 digits, Z) and the
  // space after it makes 28. What remains starts at the level, which is padded to five characters,
  // so an INFO line keeps a leading space. A shorter line comes back whole and then fails the
  // caller's comparison.
  return line.size() > 28 ? line.substr(28) : line;
}

TEST(LogLine, GoldenLinesOfTheThreeEvents) {
  const sys_days day = 2026y / 3 / 9;
  EXPECT_EQ(logging::format_log_line(at(day, 8h, 15min, 2s, 481516us), Level::Info, logging::kLoggingTarget,
                                     "application starting", {{"version", "0.2.4"}, {"os", "linux"}}),
            "2026-03-09T08:15:02.481516Z  INFO tavrilo_lib::logging: application starting version=\"0.2.4\" "
            "os=\"linux\"\n");
  // 7001us must come out as .007001: without the leading zeros the fraction would read as 0.7001
  // seconds.
  EXPECT_EQ(logging::format_log_line(at(day, 8h, 20min, 44s, 7001us), Level::Error, logging::kLoggingTarget,
                                     "command failed", {{"error_code", "OPERATION_BUSY"}}),
            "2026-03-09T08:20:44.007001Z ERROR tavrilo_lib::logging: command failed error_code=\"OPERATION_BUSY\"\n");
  EXPECT_EQ(logging::format_log_line(at(day, 8h, 15min, 2s, 530223us), Level::Warn, logging::kTrayTarget,
                                     "TRAY_UNAVAILABLE", {{"code", "TRAY_UNAVAILABLE"}}),
            "2026-03-09T08:15:02.530223Z  WARN tavrilo_lib::tray: TRAY_UNAVAILABLE code=\"TRAY_UNAVAILABLE\"\n");
}

TEST(LogLine, FieldsAndTimes) {
  // Midnight on a leap day: parts that are zero are still written in full, and an empty field list
  // leaves no space before the newline.
  const auto t = system_clock::time_point(sys_days{2024y / 2 / 29});
  EXPECT_EQ(logging::format_log_line(t, Level::Info, "x", "no fields", {}),
            "2024-02-29T00:00:00.000000Z  INFO x: no fields\n");
  // The nanoseconds are cut, not rounded: 999999999ns stays .999999 and does not carry into the
  // next second. Numbers and booleans go without quotes, unlike text.
  EXPECT_EQ(logging::format_log_line(t + 999999999ns, Level::Debug, "x", "m", {{"n", 42}, {"neg", -1}, {"ok", true}}),
            "2024-02-29T00:00:00.999999Z DEBUG x: m n=42 neg=-1 ok=true\n");
  EXPECT_EQ(logging::quote_field_text("a\"b\\c\nd\re\tf"), R"("a\"b\\c\nd\re\tf")");
  // Control characters without a short escape become their code in lower-case hex without padding,
  // so a terminal colour sequence cannot reach the log raw.
  EXPECT_EQ(logging::quote_field_text("\x1b[31mred\x7f"), R"("\u{1b}[31mred\u{7f}")");
  // The bytes c2 85 are one control character, U+0085, so the escape works on decoded characters,
  // not on bytes; printable Arabic text passes unchanged.
  EXPECT_EQ(logging::quote_field_text("\xc2\x85 أحمد"), "\"\\u{85} أحمد\"");
  // The length is given because a view made from the bare literal would end at the NUL and be
  // empty.
  EXPECT_EQ(logging::quote_field_text(std::string_view("\0", 1)), R"("\0")");
}

TEST(LogFileDate, OnlyRealDatesOfThisCentury) {
  // The refused rows include days the calendar lacks (29 February 2025, 31 April), years just
  // outside 2000 to 2099, a missing leading zero, trailing text and digits of another script.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"2026-03-09", true},  {"2024-02-29", true},   {"2000-01-01", true},   {"2099-12-31", true},
      {"2025-02-29", false}, {"1999-12-31", false},  {"2100-01-01", false},  {"2026-3-09", false},
      {"2026/03/09", false}, {"2026-03-09x", false}, {"٢٠٢٦-٠٣-٠٩", false}, {"2026-00-10", false},
      {"2026-04-31", false}, {"2026-04-00", false},  {"", false},           {"2026-03-0a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::parse_log_file_date(c.text), c.ok) << c.text;
}

// The entry is made first and its time set last, since writing the content would set the
// modification time again. The temporary stream closes at the end of its statement, before
// utimensat runs.
void touch(const fs::path& p, system_clock::time_point mtime, bool folder = false) {
  if (folder) {
    fs::create_directory(p);
  } else {
    std::ofstream(p) << "x";
  }
  const auto ns = duration_cast<nanoseconds>(mtime.time_since_epoch()).count();
  timespec times[2];
  // Splits the count into whole seconds and the rest: 1'500'000'000 ns gives 1 and 500'000'000.
  // Both entries, access and modification time, get the same value.
  times[0].tv_sec = times[1].tv_sec = ns / 1'000'000'000;
  times[0].tv_nsec = times[1].tv_nsec = ns % 1'000'000'000;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST(LogRetention, FourteenDaysByLastChangeOnlyForLogFiles) {
  testing::TempDir dir;
  // One reading of the clock serves both the files' times and the clean-up. With a second reading,
  // the file aged exactly 14 days would already be older than the limit.
  const auto now = system_clock::now();
  const auto fourteen = duration_cast<system_clock::duration>(days{14});
  const struct {
    const char* name;
    system_clock::duration age;
    bool folder;
    bool kept;
  } cases[] = {
      {"tavrilo.log.2026-01-01", fourteen + 1s, false, false},
      {"tavrilo.log.2026-01-02", fourteen, false, true},  // exactly 14 days is kept
      {"tavrilo.log.2026-01-03", -1h * 24 * 400, false, true},  // in the future
      {"tavrilo.log", fourteen + 1s, false, false},  // the prefix alone counts
      {"tavrilo.log.old", fourteen * 3, false, false},  // the name's date plays no part
      {"tavrilo.log.2026-01-04", fourteen * 2, true, true},  // a folder stays
      {"notes.txt", fourteen * 10, false, true},
      {"Tavrilo.log.2026-01-05", fourteen * 10, false, true},
  };
  // A negative age puts the time after now, which is how the row in the future is made.
  for (const auto& c : cases) touch(dir.path() / c.name, now - c.age, c.folder);
  logging::remove_old_log_files(dir.path(), now);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path() / c.name), c.kept) << c.name;
  logging::remove_old_log_files(dir.path() / "missing", now);  // an unlistable folder is skipped
}

// A sink that holds the writer thread inside its first write until released.
class BlockingSink : public logging::LogSink {
 public:
  // Held by shared_ptr because the writer takes ownership of the sink, while the test still has to
  // release it and read its lines. The mutex guards the other members while the writer thread
  // runs.
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool released = false;
    std::vector<std::string> lines;
  };
  explicit BlockingSink(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  // Announces that the thread has arrived, then waits; the wait gives up the mutex, so the test
  // can take it to set the release. That flag is never cleared, so later writes pass straight
  // through.
  void write(logging::LogDay, std::string_view lines) override {
    std::unique_lock lock(s_->m);
    s_->entered = true;
    s_->cv.notify_all();
    s_->cv.wait(lock, [&] { return s_->released; });
    // One call may carry several lines: "a\nb\n" gives "a" and "b", and start ends at 4, the size.
    // The text must end in a newline, because the next start is taken from the newline found.
    for (std::size_t start = 0; start < lines.size();) {
      std::size_t end = lines.find('\n', start);
      s_->lines.emplace_back(lines.substr(start, end - start));
      start = end + 1;
    }
  }

 private:
  std::shared_ptr<Shared> s_;
};

TEST(LogWriter, FullQueueDropsNewLinesWithoutBlocking) {
  auto shared = std::make_shared<BlockingSink::Shared>();
  constexpr std::size_t kCapacity = 100;
  auto writer = logging::AsyncLogWriter::start(std::make_unique<BlockingSink>(shared), kCapacity);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE((*writer)->try_push(0, "first\n"));
  {
    // Waits until "first" has left the queue for the sink. Otherwise it could still hold a place,
    // and the last of the 100 pushes below would be refused.
    std::unique_lock lock(shared->m);
    shared->cv.wait(lock, [&] { return shared->entered; });
  }
  // The writer thread is stuck in the sink with "first"; the queue fills up.
  for (std::size_t i = 0; i < kCapacity; ++i) ASSERT_TRUE((*writer)->try_push(0, std::to_string(i) + "\n")) << i;
  const auto started = steady_clock::now();
  // The sink is released only further down by this same thread, so a push that waited for room
  // would hang here.
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE((*writer)->try_push(0, "dropped\n"));
  EXPECT_LT(steady_clock::now() - started, 1s) << "a full queue must not wait";
  EXPECT_EQ((*writer)->dropped(), 1000u);
  {
    // The flag changes under the mutex, so the change cannot fall between the sink's check of it
    // and its going to sleep, which would lose the wake-up.
    std::lock_guard lock(shared->m);
    shared->released = true;
  }
  shared->cv.notify_all();
  (*writer)->stop();  // writes out what is queued
  // Read without the mutex, as the writer has been stopped. The count is "first" plus the 100
  // queued lines.
  ASSERT_EQ(shared->lines.size(), kCapacity + 1);
  EXPECT_EQ(shared->lines.front(), "first");
  // The last line is "99": the lines already queued survive in order, and the newer ones were
  // dropped.
  EXPECT_EQ(shared->lines.back(), std::to_string(kCapacity - 1));
  EXPECT_FALSE((*writer)->try_push(0, "late\n"));
}

TEST(LogWriter, DailyFilesFollowTheUtcDayOfTheLines) {
  testing::TempDir dir;
  const logging::LogDay d = logging::log_day_of(system_clock::time_point(sys_days{2026y / 3 / 9}));
  EXPECT_EQ(logging::log_file_name(d), "tavrilo.log.2026-03-09");
  {
    // The logs folder does not exist yet, so opening has to create it. The enclosing block
    // destroys the sink before the files are read back.
    auto sink = logging::DailyFileSink::open(dir.path() / "logs", d);
    ASSERT_TRUE(sink.ok());
    EXPECT_TRUE(fs::exists(dir.path() / "logs" / "tavrilo.log.2026-03-09")) << "opened at once";
    (*sink)->write(d, "23:59\n");
    (*sink)->write(d + 1, "00:01\n");
    // The file of the next day cannot be made: the open file goes on, and the
    // day is not tried again line by line.
    fs::create_directory(dir.path() / "logs" / "tavrilo.log.2026-03-11");
    (*sink)->write(d + 2, "blocked\n");
    // From here the file of that day could be made. The next line still lands in the file of 10
    // March, which shows that the failed day is remembered; only the day after opens a new file.
    fs::remove(dir.path() / "logs" / "tavrilo.log.2026-03-11");
    (*sink)->write(d + 2, "still blocked\n");
    (*sink)->write(d + 3, "next day\n");
  }
  EXPECT_EQ(lines_of(dir.path() / "logs" / "tavrilo.log.2026-03-09"), std::vector<std::string>{"23:59"});
  EXPECT_EQ(lines_of(dir.path() / "logs" / "tavrilo.log.2026-03-10"),
            (std::vector<std::string>{"00:01", "blocked", "still blocked"}));
  EXPECT_FALSE(fs::exists(dir.path() / "logs" / "tavrilo.log.2026-03-11"));
  EXPECT_EQ(lines_of(dir.path() / "logs" / "tavrilo.log.2026-03-12"), std::vector<std::string>{"next day"});
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "logs" / "tavrilo.log.2026-03-12").c_str(), &st), 0);
  // The mask leaves the permission bits alone: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Logging, InitFailsWhenTheFileCannotBeOpened) {
  testing::TempDir dir;
  // A regular file with the folder's name makes creating the folder fail, whatever rights the test
  // runs with.
  std::ofstream(dir.path() / "logs") << "a file where the folder belongs";
  auto guard = logging::init_logging(dir.path());
  ASSERT_FALSE(guard.ok());
  EXPECT_NE(guard.error().display().find("initializing rolling file appender failed"), std::string::npos)
      << guard.error().display();
}

TEST(Logging, BackEndWritesStartAndFailedCommandsAcrossRestarts) {
  testing::Harness h;
  const fs::path file = h.data_dir() / "logs" / today_file_name();
  h.shell().fail_next("print");
  Reply r = h.call("app_print", {});
  ASSERT_EQ(testing::error_code(r), "OPERATION_FAILED");
  // Only INFO and above are kept.
  logging::log_event(Level::Debug, logging::kLoggingTarget, "debug line");
  logging::log_event(Level::Trace, logging::kLoggingTarget, "trace line");
  logging::log_warn(logging::kTrayTarget, "TRAY_UNAVAILABLE", {{"code", "TRAY_UNAVAILABLE"}});
  h.restart();  // the first back end's guard is dropped: its lines are on disk
  h.shell().fail_next("print");
  ASSERT_EQ(testing::error_code(h.call("app_print", {})), "OPERATION_FAILED");
  // The second back end is still running, so its lines may still be queued; they must reach the
  // disk before the file is read.
  logging::flush_log();

  std::vector<std::string> rest;
  for (const std::string& line : lines_of(file)) {
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    rest.push_back(without_time(line));
  }
  const std::string start = " INFO tavrilo_lib::logging: application starting version=\"0.2.4\" os=\"linux\"";
  const std::string failed = "ERROR tavrilo_lib::logging: command failed error_code=\"OPERATION_FAILED\"";
  const std::vector<std::string> expected = {
      start, failed, " WARN tavrilo_lib::tray: TRAY_UNAVAILABLE code=\"TRAY_UNAVAILABLE\"", start, failed,
  };
  // Both starts stand in one file, so a restart appends instead of truncating, and the debug and
  // trace lines are absent.
  EXPECT_EQ(rest, expected);
}

TEST(Logging, NothingIsWrittenWithoutAWriter) {
  testing::TempDir dir;
  { auto guard = logging::init_logging(dir.path()); }
  logging::log_info(logging::kLoggingTarget, "after the guard");
  const auto lines = lines_of(dir.path() / "logs" / today_file_name());
  // The one line is the start event that init_logging wrote; the event logged after the guard's
  // block ended left nothing.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("application starting"), std::string::npos);
}

}  // namespace
}  // namespace tavrilo
