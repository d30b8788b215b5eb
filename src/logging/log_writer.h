// The background half of logging: a bounded queue drained by one thread into
// the daily files. Writing an event only formats it and queues it; no command
// or window handler ever waits for the disk, and a full queue drops the new
// line instead of blocking.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"

namespace tavrilo::logging {

inline constexpr std::string_view kLogFilePrefix = "tavrilo.log";
inline constexpr std::size_t kLogQueueCapacity = 128'000;
inline constexpr std::chrono::seconds kLogRetention{14 * 24 * 60 * 60};

// A UTC calendar day, counted from 1970-01-01.
using LogDay = std::int64_t;
LogDay log_day_of(std::chrono::system_clock::time_point time);
// "tavrilo.log.YYYY-MM-DD"
std::string log_file_name(LogDay day);

// Where the writer thread puts lines, grouped by the day they belong to.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(LogDay day, std::string_view lines) = 0;
};

// Appends to the file of the day in the log folder and moves to the next file
// when lines of a later day arrive. Existing files are never renamed.
class DailyFileSink final : public LogSink {
 public:
  // Opens (appending) the file of `today` at once; fails when it cannot.
  static Result<std::unique_ptr<DailyFileSink>> open(const std::filesystem::path& folder, LogDay today);
  ~DailyFileSink() override;
  void write(LogDay day, std::string_view lines) override;

 private:
  DailyFileSink(std::filesystem::path folder, int fd, LogDay day) : folder_(std::move(folder)), fd_(fd), day_(day),
                                                                      attempted_(day) {}
  std::filesystem::path folder_;
  int fd_;
  LogDay day_;        // the day of the open file
  LogDay attempted_;  // the latest day a file was tried for; a failed day is not retried
};

class AsyncLogWriter {
 public:
  // Starts the writer thread; fails when the thread cannot be started.
  static Result<std::unique_ptr<AsyncLogWriter>> start(std::unique_ptr<LogSink> sink,
                                                       std::size_t capacity = kLogQueueCapacity);
  ~AsyncLogWriter();
  AsyncLogWriter(const AsyncLogWriter&) = delete;
  AsyncLogWriter& operator=(const AsyncLogWriter&) = delete;

  // Queues a line without waiting; false (the line is dropped) when the queue
  // is full or the writer has stopped.
  bool try_push(LogDay day, std::string line);
  // Waits until every line queued before the call is handed to the sink.
  void flush();
  // Writes out what is queued and stops the thread. Later lines are dropped.
  void stop();
  std::size_t dropped() const;

 private:
  AsyncLogWriter(std::unique_ptr<LogSink> sink, std::size_t capacity) : sink_(std::move(sink)), capacity_(capacity) {}
  void run();

  struct Line {
    LogDay day;
    std::string text;
  };
  std::unique_ptr<LogSink> sink_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_cv_;
  std::deque<Line> queue_;
  std::uint64_t queued_count_ = 0;   // lines accepted so far
  std::uint64_t written_count_ = 0;  // lines handed to the sink so far
  bool stopping_ = false;
  bool finished_ = false;  // the thread has left its loop
  std::size_t dropped_ = 0;
  std::thread thread_;
};

// Deletes, as files, the entries of the log folder whose name begins with
// "tavrilo.log" and whose last change is more than 14 days before `now`.
// Entries changed in the future, other names and folders stay; failures are ignored.
void remove_old_log_files(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);

}  // namespace tavrilo::logging
