/*
 * Hooks the file-system layer for as long as the plan lives and answers each operation under the
 * root with 0 or the error it should fail with. arm() resets the counting, and on_op() numbers and
 * judges each operation under the mutex.
 */
#include "support/fault_plan.h"

#include <mutex>

namespace tavrilo::testing {

FaultPlan::FaultPlan(std::filesystem::path root) : root_(std::move(root)) {
  files::set_fault_hook([this](files::Op op, const std::filesystem::path& path) { return on_op(op, path); });
}

FaultPlan::~FaultPlan() { files::set_fault_hook(nullptr); }

void FaultPlan::arm(std::size_t n, Mode mode, int error) {
  std::lock_guard lock(ops_mutex_);
  mode_ = mode;
  error_ = error;
  fired_ = false;
  count_ = 0;
  target_ = n;
  failing_path_.clear();
  ops_.clear();
}

// Call this after arm(), which clears the failing path.
void FaultPlan::fail_path(std::filesystem::path path, files::Op op, int error) {
  std::lock_guard lock(ops_mutex_);
  failing_path_ = std::move(path);
  failing_op_ = op;
  error_ = error;
}

std::vector<files::Op> FaultPlan::ops() const {
  std::lock_guard lock(ops_mutex_);
  return ops_;
}

int FaultPlan::on_op(files::Op op, const std::filesystem::path& path) {
  const std::string p = path.string();
  const std::string root = root_.string();
  if (p.compare(0, root.size(), root) != 0) return 0;
  std::lock_guard lock(ops_mutex_);
  ops_.push_back(op);
  // This test comes before the count, so such a failure takes no number and leaves fired()
  // unchanged.
  if (!failing_path_.empty() && path == failing_path_ && op == failing_op_) return error_;
  const std::size_t n = ++count_;
  const std::size_t target = target_;
  if (target == 0) return 0;
  // With target 3, Once fails operation 3 alone, while Crash fails 3, 4, 5 and so on.
  if (n == target || (mode_ == Mode::Crash && n > target)) {
    fired_ = true;
    return error_;
  }
  return 0;
}

}  // namespace tavrilo::testing
