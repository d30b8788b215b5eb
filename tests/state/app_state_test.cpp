/*
 * Drives an AppState through unlocking, locking and the calls that hand out tokens, and checks the
 * error codes of the refusals. start_session stores a key and lock_vault drops it, moves the
 * generation on and forgets what was remembered. Callers capture the generation before slow work
 * and pass it back with the result, so work begun before a lock is refused afterwards. The
 * operation gate is separate: a guard holds it until released or destroyed.
 */
#include "state/app_state.h"

#include <gtest/gtest.h>

#include <thread>

#include "state/session.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

// Fills all 32 bytes with one value, so keys made from different numbers compare unequal.
DataKey key_of(std::uint8_t b) {
  std::array<std::uint8_t, 32> raw{};
  raw.fill(b);
  return DataKey(raw);
}

TEST(OperationGate, RefusesSecondTakerAtOnceAndAfterQuitting) {
  AppState s;
  auto first = s.begin_operation();
  ASSERT_TRUE(first.ok());
  // From another thread too: the gate is tried, never waited for.
  std::thread([&] {
    // A failed ASSERT here leaves only the lambda, not the test. The immediate join keeps the
    // first guard held throughout the attempt.
    auto second = s.begin_operation();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().code(), "OPERATION_BUSY");
  }).join();
  first.value().release();
  EXPECT_TRUE(s.begin_operation().ok());  // released guard opens the gate
  s.quitting = true;
  auto after = s.begin_operation();
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error().code(), "OPERATION_BUSY");
  // ...and the refusal did not leave the gate held.
  EXPECT_TRUE(s.operation_lock.try_lock());
  s.operation_lock.unlock();
}

// Covers the two ways out of a scope other than an explicit release: an early error return and an
// exception. In both, destroying the guard must open the gate, or later operations would stay
// busy.
TEST(OperationGate, ReleasedOnErrorPaths) {
  AppState s;
  auto failing = [&]() -> Status {
    QX_ASSIGN(auto guard, s.begin_operation());
    return ErrorKind::Validation;
  };
  EXPECT_FALSE(failing().ok());
  EXPECT_TRUE(s.begin_operation().ok());
  try {
    auto guard = s.begin_operation();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(s.begin_operation().ok());
}

TEST(Session, RequireUnlockedCopiesTheKey) {
  AppState s;
  EXPECT_EQ(s.require_unlocked().error().code(), "APP_LOCKED");
  ASSERT_TRUE(start_session(s, key_of(7)).ok());
  auto k = s.require_unlocked();
  ASSERT_TRUE(k.ok());
  EXPECT_TRUE(k.value() == key_of(7));
  EXPECT_TRUE(s.is_unlocked());
  ASSERT_TRUE(start_session(s, key_of(9)).ok());  // replaces the held key
  EXPECT_TRUE(s.require_unlocked().value() == key_of(9));
  // A broken session reads as locked, so a failure in the state never yields a key.
  s.session.mark_broken_for_test();
  EXPECT_EQ(s.require_unlocked().error().code(), "APP_LOCKED");
}

TEST(Tokens, AttachmentSourceServesOnceAndDiesWithTheSession) {
  AppState s;
  EXPECT_EQ(s.remember_attachment_source("/tmp/a").error().code(), "APP_LOCKED");
  ASSERT_TRUE(start_session(s, key_of(1)).ok());
  auto t = s.remember_attachment_source("/tmp/a");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.value().size(), 36u);
  // Taking removes the entry, so the same token fails on the next line.
  EXPECT_EQ(s.take_attachment_source(t.value()).value(), "/tmp/a");
  EXPECT_EQ(s.take_attachment_source(t.value()).error().code(), "ATTACHMENT_SOURCE_MISSING");
  auto t2 = s.remember_attachment_source("/tmp/b").value();
  ASSERT_TRUE(lock_vault(s).ok());
  // The new session uses the same key on purpose: the old token must die with its session, not
  // with a change of key.
  ASSERT_TRUE(start_session(s, key_of(1)).ok());
  EXPECT_EQ(s.take_attachment_source(t2).error().code(), "ATTACHMENT_SOURCE_MISSING");
}

TEST(Tokens, ExportIsForgottenWhenTheGenerationMoves) {
  AppState s;
  ASSERT_TRUE(start_session(s, key_of(1)).ok());
  auto gen = s.current_generation();
  auto token = s.remember_export(gen, "/tmp/export").value();
  EXPECT_EQ(s.lookup_export_folder(token).value(), "/tmp/export");
  EXPECT_EQ(s.lookup_export_folder(token).value(), "/tmp/export");  // stays remembered
  EXPECT_EQ(s.lookup_export_folder("other").error().code(), "VALIDATION_FAILED");
  ASSERT_TRUE(lock_vault(s).ok());
  // While locked, the lock is reported first; once unlocked again, the same token is simply
  // unknown and gives VALIDATION_FAILED.
  EXPECT_EQ(s.lookup_export_folder(token).error().code(), "APP_LOCKED");
  ASSERT_TRUE(start_session(s, key_of(1)).ok());
  s.advance_generation();
  EXPECT_EQ(s.lookup_export_folder(token).error().code(), "VALIDATION_FAILED");
  // A generation captured before a lock and unlock is refused, nothing remembered.
  EXPECT_EQ(s.remember_export(gen, "/tmp/late").error().code(), "APP_LOCKED");
  EXPECT_EQ(s.lookup_export_folder(token).error().code(), "VALIDATION_FAILED");
}

TEST(Tokens, RestoreSelectionsAndPreparedRestores) {
  testing::TempDir dir;
  AppState s;
  // Starting a second selection cancels the first, so a late answer carrying e1 is refused and
  // only e2 may store a path. No session is started in this test: restoring works while locked.
  auto e1 = s.begin_restore_selection().value();
  auto e2 = s.begin_restore_selection().value();
  EXPECT_EQ(s.remember_selected_backup(e1, "/b1").error().code(), "OPERATION_CANCELLED");
  auto sel = s.remember_selected_backup(e2, "/b2").value();
  EXPECT_EQ(s.lookup_selected_backup(sel).value(), "/b2");
  EXPECT_EQ(s.lookup_selected_backup("nope").error().code(), "VALIDATION_FAILED");

  // The folder is not empty, so discarding it needs a recursive removal. The returned object owns
  // it and removes it when destroyed.
  auto staging = [&](const char* name) {
    auto p = dir.path() / name;
    std::filesystem::create_directories(p / "inner");
    return std::make_unique<PreparedRestoreData>(p);
  };
  auto gen = s.current_generation();
  ASSERT_TRUE(s.remember_prepared_restore(sel, gen, "p1", staging("s1")).ok());
  // There is one place for a prepared restore, so p2 displaces p1. The refused p3 and p4 below
  // must not displace p2, which is still there to be taken.
  ASSERT_TRUE(s.remember_prepared_restore(sel, gen, "p2", staging("s2")).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "s1"));  // replaced: staging removed
  // Refused preparations are discarded too.
  EXPECT_EQ(s.remember_prepared_restore("wrong", gen, "p3", staging("s3")).error().code(), "VALIDATION_FAILED");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "s3"));
  EXPECT_EQ(s.remember_prepared_restore(sel, gen + 1, "p4", staging("s4")).error().code(), "APP_LOCKED");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "s4"));

  EXPECT_EQ(s.take_prepared_restore("p1").error().code(), "VALIDATION_FAILED");
  {
    // Taking moves ownership to the caller: the folder lasts as long as this variable and goes at
    // the end of the block.
    auto taken = s.take_prepared_restore("p2");
    ASSERT_TRUE(taken.ok());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "s2"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "s2"));
  EXPECT_EQ(s.take_prepared_restore("p2").error().code(), "VALIDATION_FAILED");

  ASSERT_TRUE(s.clear_restore().ok());
  EXPECT_EQ(s.lookup_selected_backup(sel).error().code(), "VALIDATION_FAILED");
  s.restore.mark_broken_for_test();
  EXPECT_EQ(s.clear_restore().error().code(), "OPERATION_FAILED");
}

TEST(Session, LockVaultForgetsEverythingAndIsSafeWhileLocked) {
  testing::TempDir dir;
  AppState s;
  EXPECT_TRUE(lock_vault(s).ok());
  ASSERT_TRUE(start_session(s, key_of(3)).ok());
  // Captured before the lock, to show below that locking moves the generation forward.
  auto gen = s.current_generation();
  ASSERT_TRUE(s.set_pending_deletion(std::make_shared<PendingDeletion>()).ok());
  s.remember_attachment_source("/x").value();
  auto sel = s.remember_selected_backup(s.begin_restore_selection().value(), "/b").value();
  std::filesystem::create_directories(dir.path() / "st");
  ASSERT_TRUE(s.remember_prepared_restore(sel, gen, "p", std::make_unique<PreparedRestoreData>(dir.path() / "st")).ok());
  ASSERT_TRUE(lock_vault(s).ok());
  EXPECT_GT(s.current_generation(), gen);
  EXPECT_EQ(s.require_unlocked().error().code(), "APP_LOCKED");
  // Nothing pending is a successful null, not an error.
  EXPECT_EQ(s.pending_deletion_snapshot().value(), nullptr);
  EXPECT_EQ(s.lookup_selected_backup(sel).error().code(), "VALIDATION_FAILED");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "st"));
  // Locking must report a part it could not clear instead of claiming success.
  s.pending_deletion.mark_broken_for_test();
  EXPECT_EQ(lock_vault(s).error().code(), "OPERATION_FAILED");
}

}  // namespace
}  // namespace tavrilo
