// The one error type of every command: a fixed list of kinds, each with a stable
// code text (a contract with the page) and an Arabic message for the user.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error_kinds.h"

namespace tavrilo {

using ojson = nlohmann::ordered_json;

enum class ErrorKind : unsigned char {
#define QX_ERROR_KIND_NAME(name, code, message, english) name,
  QX_ERROR_KINDS(QX_ERROR_KIND_NAME)
#undef QX_ERROR_KIND_NAME
};

#define QX_ERROR_KIND_ONE(name, code, message, english) +1
inline constexpr std::size_t kErrorKindCount = 0 QX_ERROR_KINDS(QX_ERROR_KIND_ONE);
#undef QX_ERROR_KIND_ONE
// The page knows exactly these many kinds; a row added or lost here must be
// added or removed there too.
static_assert(kErrorKindCount == 45, "the error table and the page's list of codes must change together");

struct ErrorInfo {
  std::string_view variant;  // debugging name
  std::string_view code;
  std::string_view message;  // Arabic, shown to the user
  std::string_view english;  // empty for the wrapping kinds: they carry their own text
};

const ErrorInfo& error_info(ErrorKind kind);

class AppError {
 public:
  AppError(ErrorKind kind) : kind_(kind) {}  // NOLINT: implicit so `return ErrorKind::Locked;` reads well
  AppError(ErrorKind kind, std::string wrapped) : kind_(kind), wrapped_(std::move(wrapped)) {}

  static AppError io(std::string text) { return {ErrorKind::Io, std::move(text)}; }
  static AppError json(std::string text) { return {ErrorKind::Json, std::move(text)}; }
  static AppError zip(std::string text) { return {ErrorKind::Zip, std::move(text)}; }
  // The candidates of a probable duplicate, as the JSON array sent in "details".
  static AppError probable_duplicate(ojson candidates);

  ErrorKind kind() const { return kind_; }
  std::string_view code() const { return error_info(kind_).code; }
  std::string_view message() const { return error_info(kind_).message; }
  // English text: the table's, or the wrapped error's own text.
  std::string display() const;
  const ojson& details() const { return details_; }

  bool is(ErrorKind k) const { return kind_ == k; }

 private:
  ErrorKind kind_;
  std::string wrapped_;
  ojson details_;  // candidates of ClientProbableDuplicate; null otherwise
};

// The error object the page receives: {"code","message","details","diagnostic"}.
// Writes the "command failed" log event first (through the hook below).
ojson app_error_to_invoke_error(const AppError& error);

// Where "command failed" goes. Logging installs it; until then nothing is written.
using CommandFailedHook = std::function<void(std::string_view code)>;
void set_command_failed_hook(CommandFailedHook hook);

// The one conversion from an SQLite failure to an AppError.
// `has_message` is false for failures that carry no SQLite message (a missing row,
// a type conversion); they become Sql like every other unmatched failure.
AppError map_sqlite_error(int extended_code, std::string_view message, bool has_message = true);

// An I/O failure from errno, with the system's text.
AppError io_error_from_errno(int err, std::string_view what = {});

}  // namespace tavrilo
