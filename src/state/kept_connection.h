// The slot of the vault connection kept open across commands for the session.
// This layer only holds and drops it (the database layer sits beside this one,
// so the connection is seen here as a `KeptResource`); services/
// session_database.h opens it, checks it before each use and hands it out.
//
// One user at a time: `try_use` never waits, so a command that finds the
// connection busy (a long export on the pool) opens one of its own as every
// command used to. Dropping never waits either when it comes from a lock (the
// tray, the window, the inactivity timer may lock from any thread): a connection
// in use is dropped by its user the moment its work ends. The operations that
// need the file to themselves (a restore's swap, the removal of everything)
// call `drop_now`, which waits for the current use.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tavrilo {

struct KeptResource {
  virtual ~KeptResource() = default;
};

class KeptConnectionSlot {
 public:
  // The slot held by one user; empty when another one holds it.
  class Use {
   public:
    Use() = default;
    Use(Use&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    Use& operator=(Use&&) = delete;
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() { release(); }

    explicit operator bool() const { return slot_ != nullptr; }
    std::unique_ptr<KeptResource>& held() { return slot_->held_; }
    void release() {
      if (slot_ == nullptr) return;
      KeptConnectionSlot* slot = std::exchange(slot_, nullptr);
      if (slot->drop_requested_.exchange(false)) slot->held_.reset();
      slot->owner_.store(std::thread::id());
      slot->mutex_.unlock();
      // A drop asked for between the check above and the unlock is honoured here.
      slot->drop_if_free();
    }

   private:
    friend class KeptConnectionSlot;
    explicit Use(KeptConnectionSlot& slot) : slot_(&slot) {}
    KeptConnectionSlot* slot_ = nullptr;
  };

  KeptConnectionSlot() = default;
  KeptConnectionSlot(const KeptConnectionSlot&) = delete;
  KeptConnectionSlot& operator=(const KeptConnectionSlot&) = delete;

  Use try_use() {
    if (holding_thread() || !mutex_.try_lock()) return Use();
    owner_.store(std::this_thread::get_id());
    if (drop_requested_.exchange(false)) held_.reset();
    return Use(*this);
  }

  // Drops the connection now, or when its current user lets it go. Never waits.
  void drop_soon() {
    drop_requested_.store(true);
    drop_if_free();
  }

  // Drops the connection, waiting for its current user first. Call it holding
  // no lock a command may take inside its work (the gate is fine: it is only
  // ever tried). From inside a use on this thread it cannot wait for itself:
  // the connection goes when that use ends.
  void drop_now() {
    if (holding_thread()) {
      drop_requested_.store(true);
      return;
    }
    std::lock_guard lock(mutex_);
    drop_requested_.store(false);
    held_.reset();
  }

  // For tests, from a thread that is not using the slot.
  bool holds_connection() {
    std::lock_guard lock(mutex_);
    return held_ != nullptr && !drop_requested_.load();
  }

 private:
  bool holding_thread() const { return owner_.load() == std::this_thread::get_id(); }

  void drop_if_free() {
    if (!drop_requested_.load() || holding_thread() || !mutex_.try_lock()) return;
    if (drop_requested_.exchange(false)) held_.reset();
    mutex_.unlock();
  }

  std::mutex mutex_;
  std::atomic<bool> drop_requested_{false};
  std::atomic<std::thread::id> owner_{};  // the thread of the current use, if any
  std::unique_ptr<KeptResource> held_;  // guarded by mutex_
};

}  // namespace tavrilo
