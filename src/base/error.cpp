#include "base/error.h"

#include <array>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace tavrilo {
namespace {

constexpr std::array<ErrorInfo, kErrorKindCount> kTable{{
#define QX_ERROR_INFO_ROW(name, code, message, english) {#name, code, message, english},
    QX_ERROR_KINDS(QX_ERROR_INFO_ROW)
#undef QX_ERROR_INFO_ROW
}};

std::shared_mutex g_hook_mutex;
CommandFailedHook g_hook;

bool is_wrapping(ErrorKind k) {
  return k == ErrorKind::Io || k == ErrorKind::Sql || k == ErrorKind::Json || k == ErrorKind::Zip;
}

}  // namespace

const ErrorInfo& error_info(ErrorKind kind) { return kTable[static_cast<std::size_t>(kind)]; }

AppError AppError::probable_duplicate(ojson candidates) {
  AppError e(ErrorKind::ClientProbableDuplicate);
  e.details_ = std::move(candidates);
  return e;
}

std::string AppError::display() const {
  if (is_wrapping(kind_)) return wrapped_;
  return std::string(error_info(kind_).english);
}

void set_command_failed_hook(CommandFailedHook hook) {
  std::unique_lock lock(g_hook_mutex);
  g_hook = std::move(hook);
}

ojson app_error_to_invoke_error(const AppError& error) {
  ojson details = nullptr;
  if (error.is(ErrorKind::ClientProbableDuplicate)) {
    details = error.details().is_array() ? error.details() : ojson::array();
  }
  {
    std::shared_lock lock(g_hook_mutex);
    if (g_hook) g_hook(error.code());
  }
  ojson body = ojson::object();
  body["code"] = std::string(error.code());
  body["message"] = std::string(error.message());
  body["details"] = std::move(details);
  body["diagnostic"] = nullptr;
  return body;
}

AppError map_sqlite_error(int extended_code, std::string_view message, bool has_message) {
  constexpr int kConstraintUnique = 2067;
  constexpr int kConstraintTrigger = 1811;
  if (has_message) {
    if (extended_code == kConstraintUnique) {
      constexpr std::string_view prefix = "UNIQUE constraint failed: ";
      if (message.starts_with(prefix)) {
        std::string_view column = message.substr(prefix.size());
        if (column == "cases.internal_number") return ErrorKind::CaseNumberTaken;
        if (column == "clients.internal_number") return ErrorKind::ClientNumberTaken;
        if (column == "powers_of_attorney.internal_sequence") return ErrorKind::PowerOfAttorneyNumberTaken;
      }
    } else if (extended_code == kConstraintTrigger) {
      if (message == "LINK_CASE_OR_CLIENT") return ErrorKind::LinkCaseOrClient;
      if (message == "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY") return ErrorKind::ClientHasActivePowerOfAttorney;
    }
  }
  std::string text = has_message ? std::string(message) : std::string("database error");
  return AppError(ErrorKind::Sql, text + " (code " + std::to_string(extended_code) + ")");
}

AppError io_error_from_errno(int err, std::string_view what) {
  std::string text(std::strerror(err));
  if (!what.empty()) text = std::string(what) + ": " + text;
  return AppError::io(std::move(text));
}

}  // namespace tavrilo
