/*
 * Keeps a process-wide list of running writers and sends each event of INFO or above to the newest
 * one. Starting the log adds a writer to the list, and the guard it returns takes that writer out
 * again and stops it. Events and flushes share the list's lock, while adding and removing writers
 * take it exclusively. The file also checks the dates used in log file names.
 */
#include "logging/logging.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/error.h"
#include "logging/log_writer.h"

namespace tavrilo::logging {

namespace fs = std::filesystem;

namespace {

// The writers of the live guards, the newest last; events go to the newest.
std::shared_mutex g_mutex;
std::vector<std::shared_ptr<AsyncLogWriter>> g_writers;

void install(std::shared_ptr<AsyncLogWriter> writer) {
  std::unique_lock lock(g_mutex);
  g_writers.push_back(std::move(writer));
}

void uninstall(const std::shared_ptr<AsyncLogWriter>& writer) {
  std::unique_lock lock(g_mutex);
  std::erase(g_writers, writer);
}

// mkdir -p for the log folder; failures are left for the file open to report.
void make_log_folder(const fs::path& folder) {
  // Runs before the sink opens its file, because the sink would create a missing folder with
  // default permissions instead of 0700.
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  fs::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

LogGuard::LogGuard(std::shared_ptr<AsyncLogWriter> writer) : writer_(std::move(writer)) {}
LogGuard::LogGuard(LogGuard&& other) noexcept : writer_(std::move(other.writer_)) {}
LogGuard& LogGuard::operator=(LogGuard&& other) noexcept {
  if (this != &other) {
    release();
    writer_ = std::move(other.writer_);
  }
  return *this;
}
LogGuard::~LogGuard() { release(); }

void LogGuard::release() {
  if (!writer_) return;
  // The writer leaves the list before it stops, so no new event can reach a stopping writer, and
  // the final drain runs without g_mutex. Removal goes by pointer, so guards may be dropped in any
  // order.
  uninstall(writer_);
  writer_->stop();
  writer_.reset();
}

Result<LogGuard> init_logging(const fs::path& data_dir) {
  const fs::path folder = data_dir / "logs";
  make_log_folder(folder);
  const auto now = std::chrono::system_clock::now();
  remove_old_log_files(folder, now);
  QX_ASSIGN(std::unique_ptr<DailyFileSink> sink, DailyFileSink::open(folder, log_day_of(now)));
  QX_ASSIGN(std::unique_ptr<AsyncLogWriter> writer, AsyncLogWriter::start(std::move(sink)));
  std::shared_ptr<AsyncLogWriter> shared(std::move(writer));
  install(shared);
  // Needs the installed writer: logged before install, this event would go to an older writer or
  // be lost.
  log_info(kLoggingTarget, "application starting", {{"version", QADERLY_VERSION}, {"os", kOsFamily}});
  return LogGuard(std::move(shared));
}

void flush_log() {
  std::shared_ptr<AsyncLogWriter> writer;
  {
    std::shared_lock lock(g_mutex);
    if (g_writers.empty()) return;
    writer = g_writers.back();
  }
  // Waits on a copy of the pointer with g_mutex released, so a slow disk does not hold up install
  // or uninstall.
  writer->flush();
}

void install_command_failed_logging() {
  set_command_failed_hook(
      [](std::string_view code) { log_error(kLoggingTarget, "command failed", {{"error_code", code}}); });
}

void log_event(Level level, std::string_view target, std::string_view message, Fields fields) {
  if (level < Level::Info) return;
  const auto now = std::chrono::system_clock::now();
  // Held until the line is queued: uninstall has to wait for it, so a line accepted here is still
  // written by the stop that follows. Day and time stamp come from the same `now`, so they agree
  // at midnight.
  std::shared_lock lock(g_mutex);
  if (g_writers.empty()) return;
  g_writers.back()->try_push(log_day_of(now), format_log_line(now, level, target, message, fields));
}

bool parse_log_file_date(std::string_view text) {
  if (text.size() != 10) return false;
  if (text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  auto number = [&](std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int y = number(0, 4);
  const int m = number(5, 2);
  const int d = number(8, 2);
  if (y < 2000 || y > 2099) return false;
  if (m < 1 || m > 12) return false;
  // The range checks above let 2026-02-30 through; ok() refuses it and accepts 2024-02-29.
  return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                     std::chrono::day{static_cast<unsigned>(d)}}
      .ok();
}

}  // namespace tavrilo::logging
