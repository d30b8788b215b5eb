// What of the diagnostic log may leave the computer in a support bundle.
//
// A log line may hold anything an event recorded, so the bundle keeps only two
// kinds of line whose content is fixed and harmless, and never copies a byte of
// the line itself: every kept line is rebuilt from parts that were each checked
// against a closed set (time stamp digits, the application's own version, one
// of three system names, one of the error codes).
//
//   2026-03-01T08:15:02.481516Z  INFO tavrilo_lib::logging: application starting version="0.2.4" os="linux"
//     -> 2026-03-01T08:15:02Z INFO application starting version=0.2.4 os=linux
//   2026-03-01T09:40:11.007001Z ERROR tavrilo_lib::logging: command failed error_code="OPERATION_BUSY"
//     -> 2026-03-01T09:40:11Z ERROR command failed error_code=OPERATION_BUSY
//
// Everything else is dropped without trace; nothing is repaired or kept in part.
// The functions here are pure (no files, no allocation beyond their answer), so
// the fuzz target links them alone.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrilo::logging {

inline constexpr std::size_t kBundleLogFileCount = 14;
inline constexpr std::size_t kBundleBytesPerFile = 1'048'576;
inline constexpr std::size_t kLongestBundleLine = 512;  // bytes, line ending not counted
inline constexpr std::size_t kRecentFailureCount = 200;

// The error codes a failure line may carry: the codes of AppError, compared byte
// for byte. Kept as a list of its own so a new code reaches bundles only by a
// deliberate change here (a test holds the two together).
std::span<const std::string_view> bundle_error_codes();

// True when the text may carry personal or secret data: a byte outside ASCII,
// one of + / @ \ ~, or seven digits counted across spaces, parentheses and
// hyphens (a telephone or national number, however it is grouped).
bool is_sensitive_text(std::string_view text);

// The rebuilt form of one line (its line ending removed), or nothing when the
// line is not one of the two allowed events exactly.
std::optional<std::string> sanitize_log_line(std::string_view line);

// The newest failure lines, oldest first; the oldest goes when a new one comes
// and the ring is full.
class RecentFailures {
 public:
  void add(std::string line);
  const std::deque<std::string>& lines() const { return lines_; }

 private:
  std::deque<std::string> lines_;
};

// Rebuilds what was read of one log file: `cut_at_start` when the read began
// inside the file (its first line is likely cut and is dropped). The last line
// is dropped unless a line feed ends it (the writer may be in the middle of it);
// a CR before a line feed is ignored. Returns the kept lines, each with one line
// feed, and adds the failure lines to `recent`.
std::string sanitize_log_text(std::string_view bytes, bool cut_at_start, RecentFailures& recent);

}  // namespace tavrilo::logging
