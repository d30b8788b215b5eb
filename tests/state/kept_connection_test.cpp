// The slot of the kept connection on its own: one user at a time, drops that
// never wait when they come from a lock, and the wait of the operations that
// need the file to themselves.
#include "state/kept_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tavrilo {
namespace {

struct Counted final : KeptResource {
  explicit Counted(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
  ~Counted() override { --alive_; }
  std::atomic<int>& alive_;
};

TEST(KeptConnectionSlot, OneUserAtATimeAndTheResourceOutlivesEachUse) {
  std::atomic<int> alive{0};
  KeptConnectionSlot slot;
  {
    auto use = slot.try_use();
    ASSERT_TRUE(use);
    use.held() = std::make_unique<Counted>(alive);
    std::thread([&] { EXPECT_FALSE(slot.try_use()); }).join();
  }
  EXPECT_EQ(alive, 1);
  EXPECT_TRUE(slot.holds_connection());
  auto again = slot.try_use();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.held() != nullptr);
}

TEST(KeptConnectionSlot, ADropFromAnotherThreadNeverWaitsAndLandsWhenTheUseEnds) {
  std::atomic<int> alive{0};
  KeptConnectionSlot slot;
  auto use = slot.try_use();
  ASSERT_TRUE(use);
  use.held() = std::make_unique<Counted>(alive);
  std::thread([&] { slot.drop_soon(); }).join();  // returns while the use goes on
  EXPECT_EQ(alive, 1);
  use.release();
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(slot.holds_connection());

  // Free slot: dropped at once.
  {
    auto again = slot.try_use();
    ASSERT_TRUE(again);
    again.held() = std::make_unique<Counted>(alive);
  }
  slot.drop_soon();
  EXPECT_EQ(alive, 0);
}

TEST(KeptConnectionSlot, ADropAskedDuringAUseIsNeverLostWhateverTheTiming) {
  std::atomic<int> alive{0};
  KeptConnectionSlot slot;
  for (int round = 0; round < 200; ++round) {
    {
      auto use = slot.try_use();
      ASSERT_TRUE(use);
      if (use.held() == nullptr) use.held() = std::make_unique<Counted>(alive);
    }
    std::atomic<bool> go{false};
    std::thread user([&] {
      while (!go) std::this_thread::yield();
      auto use = slot.try_use();
    });
    std::thread locker([&] {
      while (!go) std::this_thread::yield();
      slot.drop_soon();
    });
    go = true;
    user.join();
    locker.join();
    ASSERT_EQ(alive, 0) << "round " << round;
  }
}

// A command whose work opens the database again, or locks, or needs the file
// to itself, on the thread that holds the slot: nothing waits for itself.
TEST(KeptConnectionSlot, TheThreadOfTheCurrentUseNeverWaitsForItself) {
  for (auto drop : {&KeptConnectionSlot::drop_soon, &KeptConnectionSlot::drop_now}) {
    std::atomic<int> alive{0};
    KeptConnectionSlot slot;
    auto use = slot.try_use();
    ASSERT_TRUE(use);
    use.held() = std::make_unique<Counted>(alive);
    EXPECT_FALSE(slot.try_use());
    (slot.*drop)();
    EXPECT_EQ(alive, 1);
    use.release();
    EXPECT_EQ(alive, 0);
  }
}

// Whenever the closing thread gets there, the connection it drops is never one
// still in use: the resource itself notes a destruction during the use.
TEST(KeptConnectionSlot, DropNowWaitsForTheCurrentUse) {
  struct Watched final : KeptResource {
    Watched(std::atomic<int>& alive, const std::atomic<bool>& in_use, std::atomic<bool>& dropped_in_use)
        : counted_(alive), in_use_(in_use), dropped_in_use_(dropped_in_use) {}
    ~Watched() override { dropped_in_use_ = in_use_.load(); }
    Counted counted_;
    const std::atomic<bool>& in_use_;
    std::atomic<bool>& dropped_in_use_;
  };
  std::atomic<int> alive{0};
  std::atomic<bool> in_use{true}, dropped_in_use{false}, dropped{false};
  KeptConnectionSlot slot;
  auto use = slot.try_use();
  use.held() = std::make_unique<Watched>(alive, in_use, dropped_in_use);
  std::promise<void> closing;
  std::thread closer([&] {
    closing.set_value();
    slot.drop_now();
    dropped = true;
  });
  closing.get_future().wait();
  std::this_thread::yield();
  EXPECT_EQ(alive, 1);
  in_use = false;
  use.release();
  closer.join();
  EXPECT_TRUE(dropped);
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(dropped_in_use) << "drop_now destroyed the connection while it was in use";
}

}  // namespace
}  // namespace tavrilo
