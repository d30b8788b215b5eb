// The diagnostic log: structured events (level, target, message, fields)
// written by a background thread to "logs/tavrilo.log.YYYY-MM-DD" (UTC days) in
// the data folder. Only INFO and above are kept; nothing changes that.
//
// The system's own events carry no record data, paths, passwords or keys:
//   log_info(kLoggingTarget, "application starting", {{"version", ...}, {"os", "linux"}});   (init_logging)
//   log_error(kLoggingTarget, "command failed", {{"error_code", code}});                      (the error model)
//   log_warn(kTrayTarget, "TRAY_UNAVAILABLE", {{"code", "TRAY_UNAVAILABLE"}});               (the tray)
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "logging/log_line.h"

namespace tavrilo::logging {

class AsyncLogWriter;

// While it lives, events reach the log; dropping it writes out what is queued
// and stops the writer thread.
class LogGuard {
 public:
  LogGuard(LogGuard&&) noexcept;
  LogGuard& operator=(LogGuard&&) noexcept;
  LogGuard(const LogGuard&) = delete;
  LogGuard& operator=(const LogGuard&) = delete;
  ~LogGuard();

 private:
  friend Result<LogGuard> init_logging(const std::filesystem::path& data_dir);
  explicit LogGuard(std::shared_ptr<AsyncLogWriter> writer);
  void release();
  std::shared_ptr<AsyncLogWriter> writer_;
};

// Creates "logs" in the data folder, removes log files older than 14 days, opens
// today's file, starts the writer and writes "application starting". Fails when
// the file cannot be opened or the thread cannot start.
//
// A process that starts the back end again (the command runner's restart, the
// tests) calls this again: the newest live guard's writer receives the events,
// and dropping it gives them back to the one before, if any.
Result<LogGuard> init_logging(const std::filesystem::path& data_dir);

// Waits until every event written so far is in the log file (the support
// bundle calls it before it reads the files).
void flush_log();

// Routes the error model's "command failed" event into the log.
void install_command_failed_logging();

// Writes an event; TRACE and DEBUG are discarded, and so is everything while no
// writer runs. Never waits for the disk.
void log_event(Level level, std::string_view target, std::string_view message, Fields fields = {});
inline void log_info(std::string_view target, std::string_view message, Fields fields = {}) {
  log_event(Level::Info, target, message, fields);
}
inline void log_warn(std::string_view target, std::string_view message, Fields fields = {}) {
  log_event(Level::Warn, target, message, fields);
}
inline void log_error(std::string_view target, std::string_view message, Fields fields = {}) {
  log_event(Level::Error, target, message, fields);
}

// True exactly when the text is a real calendar date "YYYY-MM-DD" of the years
// 2000 to 2099, as in the log files' names.
bool parse_log_file_date(std::string_view text);

// The operating-system family written to the log and the support bundle.
inline constexpr std::string_view kOsFamily = "linux";

}  // namespace tavrilo::logging
