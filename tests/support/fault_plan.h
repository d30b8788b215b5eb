// Makes the N-th file-system operation under a folder fail, through the seam of
// app/file_system.h. "Once" fails that one operation and lets the rest run, as an
// I/O error would; "Crash" fails it and every later one, as if the process had
// died there (nothing after it reaches the disk).
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/file_system.h"

namespace tavrilo::testing {

class FaultPlan {
 public:
  enum class Mode { Once, Crash };

  // Counts (and fails) only operations on paths under `root`.
  explicit FaultPlan(std::filesystem::path root);
  ~FaultPlan();
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  // Fails operation number n (1-based) from now on; 0 counts without failing.
  void arm(std::size_t n, Mode mode, int error = EIO);
  void disarm() { arm(0, Mode::Once); }
  // Fails every operation on exactly this path (a file held open elsewhere), until disarmed.
  void fail_path(std::filesystem::path path, files::Op op = files::Op::Remove, int error = EBUSY);
  std::size_t count() const { return count_.load(); }
  bool fired() const { return fired_.load(); }
  // The operations seen since the last arm(), in order.
  std::vector<files::Op> ops() const;

 private:
  int on_op(files::Op op, const std::filesystem::path& path);

  std::filesystem::path root_;
  std::atomic<std::size_t> count_{0};
  std::atomic<std::size_t> target_{0};
  std::atomic<bool> fired_{false};
  Mode mode_ = Mode::Once;
  int error_ = EIO;
  std::filesystem::path failing_path_;
  files::Op failing_op_ = files::Op::Remove;
  mutable std::mutex ops_mutex_;
  std::vector<files::Op> ops_;
};

}  // namespace tavrilo::testing
