/*
 * Lines go from try_push through a mutex-guarded queue to one worker thread, which takes the whole
 * queue at once and hands it to the sink day by day. Two running counts, lines accepted and lines
 * handed over, let flush wait for just the lines queued before it. The sink keeps one file open
 * and gives it up only once the file of a later day has opened. A separate pass over the folder
 * deletes log files by age.
 */
#include "logging/log_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace tavrilo::logging {

namespace fs = std::filesystem;

// Rounds down rather than toward zero, so a time one second before 1970 gives day -1, not 0.
LogDay log_day_of(std::chrono::system_clock::time_point time) {
  return std::chrono::floor<std::chrono::days>(time).time_since_epoch().count();
}

std::string log_file_name(LogDay day) {
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
  char buf[32];
  std::snprintf(buf, sizeof buf, ".%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return std::string(kLogFilePrefix) + buf;
}

namespace {

int open_day_file(const fs::path& folder, LogDay day) {
  return ::open((folder / log_file_name(day)).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the lines are lost; logging goes on
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

// ---- DailyFileSink

Result<std::unique_ptr<DailyFileSink>> DailyFileSink::open(const fs::path& folder, LogDay today) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  int fd = open_day_file(folder, today);
  if (fd < 0) return io_error_from_errno(errno, "initializing rolling file appender failed");
  return std::unique_ptr<DailyFileSink>(new DailyFileSink(folder, fd, today));
}

DailyFileSink::~DailyFileSink() { ::close(fd_); }

void DailyFileSink::write(LogDay day, std::string_view lines) {
  // An open that fails is tried once per day: with day 20513 open and 20514 failing, attempted_
  // becomes 20514, day_ stays 20513 and lines go on into the old file until 20515 arrives. Late
  // lines of an earlier day also go to the open file.
  if (day > day_ && day > attempted_) {
    attempted_ = day;
    int fd = open_day_file(folder_, day);
    if (fd >= 0) {
      ::close(fd_);
      fd_ = fd;
      day_ = day;
    }
    // Otherwise the open file goes on until the next day's rotation.
  }
  write_all(fd_, lines);
}

// ---- AsyncLogWriter

Result<std::unique_ptr<AsyncLogWriter>> AsyncLogWriter::start(std::unique_ptr<LogSink> sink, std::size_t capacity) {
  std::unique_ptr<AsyncLogWriter> writer(new AsyncLogWriter(std::move(sink), capacity));
  try {
    // The thread holds a plain pointer to the writer, so the destructor must join it before the
    // members are destroyed.
    writer->thread_ = std::thread([w = writer.get()] { w->run(); });
  } catch (const std::system_error& e) {
    return AppError::io(std::string("log worker thread failed to start: ") + e.what());
  }
  return writer;
}

AsyncLogWriter::~AsyncLogWriter() { stop(); }

bool AsyncLogWriter::try_push(LogDay day, std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= capacity_) {
      ++dropped_;
      return false;
    }
    queue_.push_back({day, std::move(line)});
    ++queued_count_;
  }
  wake_.notify_one();
  return true;
}

void AsyncLogWriter::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = queued_count_;
  // Later lines do not prolong the wait: with 5 queued and 3 written it ends at 5. finished_ ends
  // it when the thread is gone.
  written_cv_.wait(lock, [&] { return written_count_ >= target || finished_; });
}

void AsyncLogWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::size_t AsyncLogWriter::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void AsyncLogWriter::run() {
  std::deque<Line> batch;
  std::string buffer;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {  // stopping, and everything is written
        finished_ = true;
        written_cv_.notify_all();
        return;
      }
      // batch is empty here, so the swap frees the queue's full capacity, and the slow sink calls
      // below run without the mutex. Lines of days 1, 1, 2 then make two writes, in the order they
      // came.
      batch.swap(queue_);
    }
    const std::size_t taken = batch.size();
    // Lines of one day go to the sink in one write.
    while (!batch.empty()) {
      const LogDay day = batch.front().day;
      buffer.clear();
      while (!batch.empty() && batch.front().day == day) {
        buffer += batch.front().text;
        batch.pop_front();
      }
      sink_->write(day, buffer);
    }
    {
      std::lock_guard lock(mutex_);
      // Counted only after the sink has returned; counted earlier, flush could end while its lines
      // were still in batch.
      written_count_ += taken;
    }
    written_cv_.notify_all();
  }
}

// ---- retention

void remove_old_log_files(const fs::path& folder, std::chrono::system_clock::time_point now) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
  const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(kLogRetention);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kLogFilePrefix)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const auto modified = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    if (modified > now_ns) continue;  // in the future: kept
    // A file exactly 14 days old stays. The age of a symbolic link is its own, not its target's.
    if (now_ns - modified > limit) ::unlinkat(::dirfd(dir), entry->d_name, 0);  // a folder stays
  }
  ::closedir(dir);
}

}  // namespace tavrilo::logging
