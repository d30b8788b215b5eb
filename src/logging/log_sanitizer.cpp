#include "logging/log_sanitizer.h"

#include <algorithm>
#include <array>

#include "logging/log_line.h"
#include "base/ascii.h"

namespace tavrilo::logging {

namespace {

constexpr std::array<std::string_view, 42> kBundleErrorCodes = {
    "DELETION_NOT_ARCHIVED",
    "DELETION_SHARED_INTEGRITY",
    "DELETION_PREVIEW_EXPIRED",
    "OPERATION_BUSY",
    "INVALID_PASSWORD",
    "APP_LOCKED",
    "ALREADY_INITIALIZED",
    "RECOVERY_KEY_INVALID",
    "BACKUP_CORRUPTED",
    "BACKUP_KEY_MISMATCH",
    "BACKUP_NEWER_VERSION",
    "LEGACY_DATA_MIGRATION_REQUIRED",
    "VAULT_INTERRUPTED",
    "VAULT_MISSING",
    "VAULT_INCOMPLETE",
    "VAULT_CORRUPT",
    "VAULT_NEWER_SCHEMA",
    "VALIDATION_FAILED",
    "CLIENT_NOT_FOUND",
    "CASE_NOT_FOUND",
    "POWER_OF_ATTORNEY_NOT_FOUND",
    "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY",
    "LINK_CASE_OR_CLIENT",
    "HEARING_NOT_FOUND",
    "CLIENT_PROBABLE_DUPLICATE",
    "CLIENT_NUMBER_TAKEN",
    "CASE_NUMBER_TAKEN",
    "POWER_OF_ATTORNEY_NUMBER_TAKEN",
    "CASE_MUST_HAVE_CLIENT",
    "CASE_PRIMARY_CLIENT_REASSIGNMENT_REQUIRED",
    "CASE_CLIENT_HAS_PAYMENTS",
    "CLIENT_ARCHIVED",
    "CASE_ARCHIVED",
    "BACKUP_MISSING",
    "TASK_NOT_FOUND",
    "ATTACHMENT_SOURCE_MISSING",
    "ATTACHMENT_NOT_FOUND",
    "PAYMENT_NOT_FOUND",
    "EXPENSE_NOT_FOUND",
    "EXPENSE_HAS_ATTACHMENTS",
    "OPERATION_FAILED",
    "OPERATION_CANCELLED",
};

constexpr std::string_view kVersion = QADERLY_VERSION;
constexpr std::array<std::string_view, 3> kOsNames = {"windows", "linux", "macos"};

// The two events as the log writer lays them out, after the time stamp and the
// spaces that right-align the level.
constexpr std::string_view kStartingPrefix = "INFO tavrilo_lib::logging: application starting ";
constexpr std::string_view kVersionField = "version=\"";
constexpr std::string_view kOsField = "\" os=\"";
constexpr std::string_view kFailedPrefix = "ERROR tavrilo_lib::logging: command failed error_code=\"";


// Two decimal digits at `at`, as a number no larger than `max`.
bool two_digits_at_most(std::string_view t, std::size_t at, int max) {
  if (!is_ascii_digit(t[at]) || !is_ascii_digit(t[at + 1])) return false;
  return (t[at] - '0') * 10 + (t[at + 1] - '0') <= max;
}

// YYYY-MM-DDTHH:MM:SS, optionally "." and 1 to 9 digits, then "Z"; a real date of
// the years 2000 to 2099 and a real time of day.
bool is_log_time(std::string_view t) {
  if (t.size() < 20 || t.back() != 'Z') return false;
  if (!parse_log_file_date(t.substr(0, 10))) return false;
  if (t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
  if (!two_digits_at_most(t, 11, 23) || !two_digits_at_most(t, 14, 59) || !two_digits_at_most(t, 17, 59)) return false;
  if (t.size() == 20) return true;
  if (t.size() < 22 || t.size() > 30 || t[19] != '.') return false;
  const std::string_view fraction = t.substr(20, t.size() - 21);
  return std::all_of(fraction.begin(), fraction.end(), is_ascii_digit);
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

std::optional<std::string> rebuild_starting(std::string_view stamp, std::string_view rest) {
  if (is_sensitive_text(rest) || !rest.starts_with(kVersionField)) return std::nullopt;
  rest.remove_prefix(kVersionField.size());
  const std::size_t split = rest.find(kOsField);
  if (split == std::string_view::npos) return std::nullopt;
  const std::string_view version = rest.substr(0, split);
  std::string_view os = rest.substr(split + kOsField.size());
  if (os.empty() || os.back() != '"') return std::nullopt;
  os.remove_suffix(1);
  if (version != kVersion || !one_of(kOsNames, os)) return std::nullopt;
  // Only the checked constants go into the line.
  std::string out(stamp);
  out += "Z INFO application starting version=";
  out += kVersion;
  out += " os=";
  out += *std::find(kOsNames.begin(), kOsNames.end(), os);
  return out;
}

std::optional<std::string> rebuild_failed(std::string_view stamp, std::string_view rest) {
  if (!rest.starts_with(kFailedPrefix) || rest.size() <= kFailedPrefix.size() || rest.back() != '"') return std::nullopt;
  const std::string_view code = rest.substr(kFailedPrefix.size(), rest.size() - kFailedPrefix.size() - 1);
  if (is_sensitive_text(code)) return std::nullopt;
  const auto* known = std::find(kBundleErrorCodes.begin(), kBundleErrorCodes.end(), code);
  if (known == kBundleErrorCodes.end()) return std::nullopt;
  std::string out(stamp);
  out += "Z ERROR command failed error_code=";
  out += *known;
  return out;
}

}  // namespace

std::span<const std::string_view> bundle_error_codes() { return kBundleErrorCodes; }

bool is_sensitive_text(std::string_view text) {
  int digits = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return true;
    switch (c) {
      case '+':
      case '/':
      case '@':
      case '\\':
      case '~':
        return true;
      case ' ':
      case '(':
      case ')':
      case '-':
        continue;  // grouping inside a number: the count goes on
      default:
        break;
    }
    if (is_ascii_digit(ch)) {
      if (++digits >= 7) return true;
    } else {
      digits = 0;
    }
  }
  return false;
}

std::optional<std::string> sanitize_log_line(std::string_view line) {
  // Cheapest tests first: length and ASCII, then the time stamp, then the events.
  if (line.size() > kLongestBundleLine) return std::nullopt;
  if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return std::nullopt;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view stamp = line.substr(0, space);
  if (!is_log_time(stamp)) return std::nullopt;
  std::string_view rest = line.substr(space + 1);
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  // The fraction and the "Z" are dropped; "Z" is written back by the rebuild.
  const std::string_view seconds = stamp.substr(0, 19);
  if (rest.starts_with(kStartingPrefix)) return rebuild_starting(seconds, rest.substr(kStartingPrefix.size()));
  return rebuild_failed(seconds, rest);
}

void RecentFailures::add(std::string line) {
  if (lines_.size() >= kRecentFailureCount) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::string sanitize_log_text(std::string_view bytes, bool cut_at_start, RecentFailures& recent) {
  if (cut_at_start) {
    const std::size_t first = bytes.find('\n');
    bytes.remove_prefix(first == std::string_view::npos ? bytes.size() : first + 1);
  }
  const std::size_t last = bytes.rfind('\n');
  bytes = last == std::string_view::npos ? std::string_view() : bytes.substr(0, last + 1);
  // The lines are not decoded from UTF-8 first: a line with any byte of 0x80 or
  // above is dropped whatever it decodes to, and a malformed sequence never hides
  // a line feed, so dropping on the raw bytes gives the same lines.
  std::string out;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::optional<std::string> kept = sanitize_log_line(line);
    if (!kept) continue;
    out += *kept;
    out += '\n';
    if (kept->find(" error_code=") != std::string::npos) recent.add(std::move(*kept));
  }
  return out;
}

}  // namespace tavrilo::logging
