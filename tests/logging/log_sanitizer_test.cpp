// The support bundle's filter over log lines: the two allowed events rebuilt,
// every near miss dropped, and the file-level rules (cut first line, unfinished
// last line, CR LF, the ring of recent failures).
#include "logging/log_sanitizer.h"

#include <gtest/gtest.h>

#include <set>

#include "base/error.h"
#include "logging/log_line.h"

namespace tavrilo::logging {
namespace {

// The writer pads the level to five characters, hence two spaces before INFO and one before ERROR.
// Each input prefix has an output prefix below, without the fraction and the target.
const std::string kStart = "2026-03-01T08:15:02.481516Z  INFO tavrilo_lib::logging: application starting ";
const std::string kFailed = "2026-03-01T09:40:11.007001Z ERROR tavrilo_lib::logging: command failed error_code=";
const std::string kStartOut = "2026-03-01T08:15:02Z INFO application starting version=" QADERLY_VERSION " os=";
const std::string kFailedOut = "2026-03-01T09:40:11Z ERROR command failed error_code=";
const std::string kVersion = QADERLY_VERSION;

// The version is a parameter so that cases can give a wrong one; the values go in unescaped.
std::string starting(const std::string& version, const std::string& os) {
  return kStart + "version=\"" + version + "\" os=\"" + os + "\"";
}
// The code is not escaped, so a case can close the quotes early: OPERATION_BUSY" path="x becomes a
// code followed by a second field.
std::string failed(const std::string& code) { return kFailed + "\"" + code + "\""; }

// An empty out means the filter must drop the line.
struct LineCase {
  std::string name;
  std::string line;
  std::optional<std::string> out;
};

TEST(SanitizeLogLine, TableOfLines) {
  const std::optional<std::string> dropped;
  const std::string busy = failed("OPERATION_BUSY");
  // An otherwise valid line padded to exactly 512 bytes with spaces after the time.
  auto padded = [&](std::size_t size) {
    // The tail keeps its own leading space, and the padding goes in before it. The failure line is
    // 98 bytes long, so padded(512) adds 414 spaces. A size below 98 would wrap around in the
    // unsigned subtraction.
    std::string tail = busy.substr(busy.find(' '));
    return busy.substr(0, busy.find(' ')) + std::string(size - busy.size(), ' ') + tail;
  };
  // Fractions of one, six and nine digits are accepted and left out of the output, while ten
  // digits drop the line. The case "another version" needs a build whose QADERLY_VERSION is not
  // 0.2.3; with that version the line would be valid and the case would fail.
  const std::vector<LineCase> cases = {
      // The two events, as the writer lays them out.
      {"start-up linux", starting(kVersion, "linux"), kStartOut + "linux"},
      {"start-up windows", starting(kVersion, "windows"), kStartOut + "windows"},
      {"start-up macos", starting(kVersion, "macos"), kStartOut + "macos"},
      {"failure", busy, kFailedOut + "OPERATION_BUSY"},
      {"failure cancelled", failed("OPERATION_CANCELLED"), kFailedOut + "OPERATION_CANCELLED"},
      {"the longest code", failed("CASE_PRIMARY_CLIENT_REASSIGNMENT_REQUIRED"),
       kFailedOut + "CASE_PRIMARY_CLIENT_REASSIGNMENT_REQUIRED"},
      // Time stamps.
      {"no fraction", "2026-01-01T10:00:00Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"",
       "2026-01-01T10:00:00Z ERROR command failed error_code=APP_LOCKED"},
      {"nine fraction digits",
       "2026-01-01T10:00:00.123456789Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"",
       "2026-01-01T10:00:00Z ERROR command failed error_code=APP_LOCKED"},
      {"one fraction digit", "2026-01-01T23:59:59.1Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"",
       "2026-01-01T23:59:59Z ERROR command failed error_code=APP_LOCKED"},
      {"ten fraction digits",
       "2026-01-01T10:00:00.1234567890Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"fraction without digits",
       "2026-01-01T10:00:00.Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"fraction with a letter",
       "2026-01-01T10:00:00.12a4Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"no such day", "2026-02-30T10:00:00Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"year too early", "1999-12-31T23:59:59Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"",
       dropped},
      {"hour 24", "2026-01-01T24:00:00Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"minute 60", "2026-01-01T10:60:00Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"second 60", "2026-01-01T10:00:60Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"no final Z", "2026-01-01T10:00:00 ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"local time offset",
       "2026-01-01T10:00:00+02:00 ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"space for T", "2026-01-01 10:00:00Z ERROR tavrilo_lib::logging: command failed error_code=\"APP_LOCKED\"", dropped},
      {"no space at all", "2026-01-01T10:00:00Z", dropped},
      // Start-up near misses.
      {"another version", starting("0.2.3", "linux"), dropped},
      {"version with a suffix", starting(kVersion + "-beta", "linux"), dropped},
      {"os in capitals", starting(kVersion, "Windows"), dropped},
      {"unknown os", starting(kVersion, "freebsd"), dropped},
      {"extra field after os", starting(kVersion, "linux") + " user=\"mona\"", dropped},
      {"extra field inside", kStart + "version=\"" + kVersion + "\" host=\"x\" os=\"linux\"", dropped},
      {"unquoted fields", kStart + "version=" + kVersion + " os=linux", dropped},
      {"fields swapped", kStart + "os=\"linux\" version=\"" + kVersion + "\"", dropped},
      {"path in the start-up line", starting(kVersion, "linux/home"), dropped},
      {"start-up at WARN",
       "2026-03-01T08:15:02.481516Z  WARN tavrilo_lib::logging: application starting version=\"" + kVersion +
           "\" os=\"linux\"",
       dropped},
      // Failure near misses.
      {"code in lower case", failed("operation_busy"), dropped},
      {"unknown code", failed("DISK_FULL"), dropped},
      {"empty code", failed(""), dropped},
      {"further field after the code", failed("OPERATION_BUSY") + " path=\"/home/mona\"", dropped},
      {"code and more inside the quotes", failed("OPERATION_BUSY\" path=\"x"), dropped},
      {"unquoted code", kFailed + "OPERATION_BUSY", dropped},
      {"no closing quote", kFailed + "\"OPERATION_BUSY", dropped},
      {"secret as the code", failed("correct horse battery"), dropped},
      {"phone number as the code", failed("010 1234 5678"), dropped},
      {"failure of another target",
       "2026-03-01T09:40:11.007001Z ERROR tavrilo_lib::vault: command failed error_code=\"OPERATION_BUSY\"", dropped},
      {"failure at INFO",
       "2026-03-01T09:40:11.007001Z  INFO tavrilo_lib::logging: command failed error_code=\"OPERATION_BUSY\"", dropped},
      // Other events, whatever they hold.
      {"tray warning",
       "2026-03-09T08:15:02.530223Z  WARN tavrilo_lib::tray: TRAY_UNAVAILABLE code=\"TRAY_UNAVAILABLE\"", dropped},
      {"another message",
       "2026-03-09T08:15:02.530223Z  INFO tavrilo_lib::logging: unlocked user=\"Mona Adel\" password=\"hunter2\"",
       dropped},
      {"a library's line", "2026-03-09T08:15:02.530223Z  INFO webkit: loading /home/mona/Documents/case.pdf", dropped},
      {"continuation of a panic", "    at src/services/vault/unlock.cpp:42", dropped},
      {"empty line", "", dropped},
      // Bytes and length.
      {"non-ASCII byte in the code", failed("OPERATION_BUSY\xC3\xA9"), dropped},
      {"Arabic name in another field", starting(kVersion, "linux") + " name=\"منى\"", dropped},
      {"invalid UTF-8", failed("OPERATION_BUSY") + "\xFF", dropped},
      {"NUL byte", failed("OPERATION_BUSY") + std::string(1, '\0'), dropped},
      {"exactly 512 bytes", padded(512), kFailedOut + "OPERATION_BUSY"},
      {"513 bytes", padded(513), dropped},
  };
  std::set<std::string> names;
  for (const LineCase& c : cases) {
    // insert() reports false for a name already present. A unique name lets a failure message
    // point to one row.
    EXPECT_TRUE(names.insert(c.name).second) << "two cases named " << c.name;
    // Comparing the optionals checks both whether the line is kept and its exact bytes. EXPECT
    // lets the remaining rows run after a mismatch.
    EXPECT_EQ(sanitize_log_line(c.line), c.out) << c.name << ": " << c.line;
  }
}

TEST(SanitizeLogLine, TheWritersOwnLinesAreKept) {
  // What the log writer produces for the two events, byte for byte.
  const auto at = std::chrono::sys_days{std::chrono::year{2026} / 3 / 9} + std::chrono::hours{8} +
                  std::chrono::minutes{15} + std::chrono::microseconds{2'481'516};
  // The time is 08:15 plus 2,481,516 microseconds, that is 08:15:02.481516, and comes out as
  // 08:15:02. The table above has its lines typed by hand, so a change to the writer's layout that
  // the filter does not follow shows up here.
  std::string start = format_log_line(at, Level::Info, kLoggingTarget, "application starting",
                                      {{"version", QADERLY_VERSION}, {"os", "linux"}});
  std::string fail = format_log_line(at, Level::Error, kLoggingTarget, "command failed", {{"error_code", "APP_LOCKED"}});
  ASSERT_EQ(start.back(), '\n');
  // The writer ends a line with a line feed, but sanitize_log_line takes a line without one, so it
  // is taken off both.
  start.pop_back();
  fail.pop_back();
  EXPECT_EQ(sanitize_log_line(start), "2026-03-09T08:15:02Z INFO application starting version=" QADERLY_VERSION " os=linux");
  EXPECT_EQ(sanitize_log_line(fail), "2026-03-09T08:15:02Z ERROR command failed error_code=APP_LOCKED");
}

TEST(SanitizeLogLine, RecognisesEveryCodeOfTheErrorModel) {
  std::set<std::string_view> table;
  // The cast from a running index relies on the error kinds being numbered from 0 without gaps. In
  // a set, a code shared by several kinds counts once.
  for (std::size_t i = 0; i < kErrorKindCount; ++i) table.insert(error_info(static_cast<ErrorKind>(i)).code);
  std::set<std::string_view> bundle(bundle_error_codes().begin(), bundle_error_codes().end());
  // A code listed twice would make the set smaller than the list.
  EXPECT_EQ(bundle.size(), bundle_error_codes().size()) << "a code listed twice";
  // A kind whose code is not in the list would have its failure lines dropped from the bundle, so
  // a new error kind needs its code added there too.
  for (std::string_view code : table) EXPECT_TRUE(bundle.contains(code)) << code;
  // The one code the list carries beyond today's error kinds is a case code yet to come.
  std::vector<std::string_view> extra;
  for (std::string_view code : bundle)
    if (!table.contains(code)) extra.push_back(code);
  // This fails when a listed code has no error kind, and also once the case code gets its kind,
  // because extra is then empty. The expected list must change together with the error model.
  EXPECT_EQ(extra, std::vector<std::string_view>{"CASE_PRIMARY_CLIENT_REASSIGNMENT_REQUIRED"});
  // No code may itself look like private data, for example by holding a slash or seven digits in a
  // row.
  for (std::string_view code : bundle) EXPECT_FALSE(is_sensitive_text(code)) << code;
}

TEST(IsSensitiveText, Table) {
  // Seven digits make a text sensitive, and hyphens, spaces and brackets do not interrupt the
  // count: 12-34-567 gives 2 + 2 + 3 = 7. A letter or a dot starts it again, so 1234a5678 and
  // 12.34.567 pass, as do version numbers. A single plus, slash, at sign or tilde is enough by
  // itself. Byte 0x7F is still ASCII and passes, while the two bytes of the accented letter do
  // not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {"OPERATION_BUSY", false},
      {"version=\"0.2.4\" os=\"linux\"", false},
      {"123456", false},
      {"1234567", true},
      {"1234a5678", false},
      {"12-34-567", true},
      {"(010) 1234 5", true},
      {"12.34.567", false},
      {"a+b", true},
      {"a/b", true},
      {"mona@example.com", true},
      {"C:\\Users", true},
      {"~mona", true},
      {"caf\xC3\xA9", true},
      {"\x7F", false},
  };
  for (const auto& [text, sensitive] : cases) EXPECT_EQ(is_sensitive_text(text), sensitive) << text;
}

TEST(SanitizeLogText, FileRules) {
  const std::string a = failed("APP_LOCKED");
  const std::string b = starting(kVersion, "linux");
  // The file-level filter puts a line feed after each line it keeps, so the expected outputs carry
  // one, unlike those of sanitize_log_line.
  const std::string a_out = kFailedOut + "APP_LOCKED\n";
  const std::string b_out = kStartOut + "linux\n";
  // Setting cut says that the bytes start inside a file, so the first line may be only the end of
  // one.
  struct TextCase {
    std::string name;
    std::string bytes;
    bool cut;
    std::string out;
  };
  // Just the CR directly before a line feed is removed; elsewhere it stays in the line, which then
  // matches no event. A last line without a line feed may be half written and is dropped even when
  // it looks complete. With cut set, the first line goes even if it is whole. In the row with FF
  // FE, only the second of three lines is spoiled, so one failure and one start-up line remain.
  const std::vector<TextCase> cases = {
      {"whole lines", a + "\n" + b + "\n", false, a_out + b_out},
      {"CR LF like LF", a + "\r\n" + b + "\r\n", false, a_out + b_out},
      {"a lone CR inside stays and drops the line", a + "\rx\n" + b + "\n", false, b_out},
      {"unfinished last line", a + "\n" + b, false, a_out},
      {"no line feed at all", a, false, ""},
      {"cut: the first line goes", a + "\n" + b + "\n", true, b_out},
      {"cut without a line feed", a, true, ""},
      {"dropped lines leave no gap", "noise\n" + a + "\nmore noise\n\n" + b + "\n", false, a_out + b_out},
      {"a bad line does not spoil its neighbours", a + "\n\xFF\xFE" + a + "\n" + b + "\n", false, a_out + b_out},
      {"empty", "", false, ""},
  };
  for (const TextCase& c : cases) {
    // Each case gets its own ring, because sanitize_log_text adds to the one it is given and
    // failures would otherwise carry over from case to case.
    RecentFailures recent;
    EXPECT_EQ(sanitize_log_text(c.bytes, c.cut, recent), c.out) << c.name;
  }
}

TEST(SanitizeLogText, RecentFailuresKeepTheNewest200InOrder) {
  RecentFailures recent;
  std::string bytes;
  for (int i = 0; i < 250; ++i) {
    char stamp[32];
    // One failure per second from 10:00:00: i = 249 is 4 * 60 + 9, so the last stamp is 10:04:09.
    // The distinct stamps make the order visible.
    std::snprintf(stamp, sizeof stamp, "2026-01-01T10:%02d:%02dZ", i / 60, i % 60);
    bytes += std::string(stamp) + " ERROR tavrilo_lib::logging: command failed error_code=\"OPERATION_BUSY\"\n";
    bytes += starting(kVersion, "linux") + "\n";  // not a failure: stays out of the ring
  }
  const std::string text = sanitize_log_text(bytes, false, recent);
  // All 250 failures and 250 start-up lines stay in the text; the ring's limit does not shorten
  // it.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 500);
  // Stops the test here on a wrong size, since front() and back() below must not be called on an
  // empty ring.
  ASSERT_EQ(recent.lines().size(), 200u);
  // The first 50 of the 250 failures, i = 0 to 49, were pushed out, so the oldest one left is i =
  // 50, at 10:00:50.
  EXPECT_EQ(recent.lines().front(), "2026-01-01T10:00:50Z ERROR command failed error_code=OPERATION_BUSY");
  EXPECT_EQ(recent.lines().back(), "2026-01-01T10:04:09Z ERROR command failed error_code=OPERATION_BUSY");
}

}  // namespace
}  // namespace tavrilo::logging
