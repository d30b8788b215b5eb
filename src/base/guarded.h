// A mutex with its data inside and a "broken" flag: when the work holding it ends
// abnormally (an exception escapes while it is held), every later taker is told,
// and the caller reports it with the error its slot calls for.
#pragma once

#include <exception>
#include <mutex>
#include <optional>

namespace tavrilo {

template <class T>
class Guarded {
 public:
  class Access {
   public:
    Access(Guarded& owner) : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Access(Access&&) noexcept = default;
    ~Access() {
      if (owner_ != nullptr && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) owner_->broken_ = true;
    }
    T& operator*() { return owner_->data_; }
    T* operator->() { return &owner_->data_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guarded() = default;
  template <class... A>
  explicit Guarded(A&&... args) : data_(std::forward<A>(args)...) {}

  // Waits for the lock; empty when the lock is broken.
  std::optional<Access> lock() {
    Access access(*this);
    if (broken_) return std::nullopt;
    return access;
  }

  // For tests of the broken-lock paths.
  void mark_broken_for_test() {
    std::lock_guard g(mutex_);
    broken_ = true;
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;
  T data_{};
};

}  // namespace tavrilo
