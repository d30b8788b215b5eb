// Recovery with the recovery key, password change, recovery-key replacement
// and the saved recovery-key file, through the dispatcher.
#include <gtest/gtest.h>

#include "base/file_system.h"
#include "services/vault/security_file.h"
#include "state/session.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::error_code;
using testing::Harness;
using testing::init_vault;
using testing::kPassword;
using testing::slurp;
using testing::unlock_code;

// At 22 characters it is well over the length limit; the tests further down show 11 characters
// refused and 12 accepted.
const char* kNewPassword = "a brand new passphrase";

// Passes the key and the password on exactly as given and returns the raw reply, so a test can
// look for an error code or for success.
Reply recover(Harness& h, const std::string& key, const std::string& password) {
  return h.call("app_recover_access", {{"recoveryKey", key}, {"newPassword", password}});
}

Reply change(Harness& h, const std::string& current, const std::string& next) {
  return h.call("app_change_password", {{"currentPassword", current}, {"newPassword", next}});
}

// Reads the file from disk on each call, so two calls around a command show what that command
// wrote and not what the application holds in memory.
SecurityFile header_of(Harness& h) { return read_security_file(h.data_dir() / "security.json").value(); }

// The key written with Arabic-Indic digits, upper case and groups.
std::string spelled(const std::string& key, int how) {
  // The value of how picks one spelling: 0 upper case, 1 a space after every 8 characters, 2 a
  // dash after every 4, 3 Arabic-Indic digits. With a 64-character key, spellings 1 and 2 also end
  // in a separator, because index 63 closes a group.
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (how == 0) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (how == 1) out += std::string(1, c) + ((i % 8 == 7) ? " " : "");
    if (how == 2) out += std::string(1, c) + ((i % 4 == 3) ? "-" : "");
    if (how == 3) {
      if (c >= '0' && c <= '9') {
        // The digits U+0660 to U+0669 are two bytes in UTF-8, D9 followed by A0 to A9, so '7'
        // becomes D9 A7. Letters have no such form and stay as they are.
        out += "\xD9";
        out.push_back(static_cast<char>(0xA0 + (c - '0')));  // U+0660 + digit
      } else {
        out.push_back(c);
      }
    }
  }
  return out;
}

// Each round locks, recovers with another spelling and sets a password of its own, and current
// remembers the one from the round before. Rounds can follow each other because recovery leaves
// the recovery envelope alone, so one key serves all four.
TEST(RecoverAccess, AnySpellingOfTheKeySetsANewPassword) {
  Harness h;
  const std::string key = init_vault(h);
  std::string current = kPassword;
  for (int how = 0; how < 4; ++how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(h.call("app_lock").ok);
    const SecurityFile before = header_of(h);
    const std::string next = std::string(kNewPassword) + std::to_string(how);
    // Recovery must open exactly one new session, so the generation moves by one and work begun
    // under an earlier generation can be told apart.
    const auto g = h.state().current_generation();
    Reply r = recover(h, spelled(key, how), next);
    ASSERT_TRUE(r.ok) << r.value.dump();
    EXPECT_TRUE(h.state().is_unlocked());
    EXPECT_EQ(h.state().current_generation(), g + 1);
    const SecurityFile after = header_of(h);
    EXPECT_EQ(after.recovery_envelope, before.recovery_envelope);
    EXPECT_EQ(after.version, before.version);
    EXPECT_EQ(after.memory_kib, before.memory_kib);
    // Only the password half of the header is renewed. A fresh salt goes with the fresh envelope,
    // while the recovery envelope, version and memory cost checked above must come through
    // unchanged.
    EXPECT_NE(after.salt, before.salt);
    EXPECT_NE(after.password_envelope, before.password_envelope);
    // In the first round this is the password the vault was created with, later the one from the
    // round before; it has to stop working as soon as the new one is set.
    EXPECT_EQ(unlock_code(h, current), "INVALID_PASSWORD");
    EXPECT_EQ(unlock_code(h, next), "");
    current = next;
  }
  // Also while unlocked.
  ASSERT_TRUE(recover(h, key, kPassword).ok);
  EXPECT_EQ(unlock_code(h, kPassword), "");
}

TEST(RecoverAccess, Errors) {
  Harness h;
  const std::string key = init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  const std::string bytes = slurp(h.data_dir() / "security.json");
  // Both arguments are bad here. The answer is about the password, so its rule is checked before
  // the key is tried.
  EXPECT_EQ(error_code(recover(h, "wrong", "short")), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(recover(h, key, "12345678901")), "VALIDATION_FAILED");
  // One digit short, 63 instead of 64, and an empty key get the same answer as a wrong key.
  EXPECT_EQ(error_code(recover(h, key.substr(1), kNewPassword)), "RECOVERY_KEY_INVALID");
  EXPECT_EQ(error_code(recover(h, "", kNewPassword)), "RECOVERY_KEY_INVALID");
  EXPECT_EQ(slurp(h.data_dir() / "security.json"), bytes);
  EXPECT_FALSE(h.state().is_unlocked());
  // Twelve Arabic letters are twelve characters.
  ASSERT_TRUE(recover(h, key, "ابتثجحخدذرزس").ok);
  EXPECT_EQ(unlock_code(h, "ابتثجحخدذرزس"), "");
}

// The security file with its costs replaced, the way damage or an attacker leaves it.
void set_costs(Harness& h, std::uint32_t memory_kib, std::uint32_t iterations, std::uint32_t parallelism) {
  // Changes the three costs and keeps the salt and both envelopes, so putting the old costs back
  // makes the password work again.
  SecurityFile header = header_of(h);
  header.memory_kib = memory_kib;
  header.iterations = iterations;
  header.parallelism = parallelism;
  // A fatal assertion needs a function that returns void, and it leaves only this helper: the
  // calling test carries on after a failed write.
  ASSERT_TRUE(write_security_file(h.data_dir() / "security.json", header).ok());
}

// The order of the members matters, since the tables fill them by position: {64, 10, 8} means
// memory 64, iterations 10 and parallelism 8.
struct Costs {
  std::uint32_t memory_kib, iterations, parallelism;
};

// Beyond the bounds a backup header may carry: each would hang, exhaust the
// process or fail the derivation.
const std::vector<Costs> kUnusableCosts = {
    {19456, 4294967295u, 1}, {19456, 11, 1}, {19456, 0, 1},   {19456, 2, 0},       {19456, 2, 9},
    {262145, 2, 1},          {7, 2, 1},      {63, 2, 8},      {4294967295u, 2, 1}, {0, 0, 0},
};

TEST(HostileCosts, UnlockAndPasswordChangeRefuseThemBeforeAnyDerivation) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // Several rows lie one step outside a bound whose edge is tried further down: 11 iterations
  // against 10, memory 262145 against 262144, and 63 against 64 for a parallelism of 8. The
  // smallest memory grows with parallelism, 8 for each unit, which is why 7 is too little even for
  // 1.
  for (const Costs& c : kUnusableCosts) {
    SCOPED_TRACE(std::to_string(c.memory_kib) + " " + std::to_string(c.iterations) + " " +
                 std::to_string(c.parallelism));
    set_costs(h, c.memory_kib, c.iterations, c.parallelism);
    const std::string bytes = slurp(h.data_dir() / "security.json");
    // The password is the right one, yet the answer is the same as for a wrong one, so a caller
    // cannot tell damaged costs from a mistyped password.
    EXPECT_EQ(unlock_code(h, kPassword), "INVALID_PASSWORD");
    EXPECT_FALSE(h.state().is_unlocked());
    // A refused unlock must leave the header as it was, with the recovery envelope still in it for
    // a later recovery.
    EXPECT_EQ(slurp(h.data_dir() / "security.json"), bytes);
  }
  // The edges of the bounds are derived with: the envelope then decides.
  for (const Costs& c : {Costs{64, 10, 8}, Costs{262144, 1, 1}}) {
    set_costs(h, c.memory_kib, c.iterations, c.parallelism);
    EXPECT_EQ(unlock_code(h, kPassword), "INVALID_PASSWORD");  // sealed under other costs
  }
  // With the costs it was sealed under the envelope opens again, which shows that the refusals
  // above came from the costs alone.
  set_costs(h, kNewFileCosts.memory_kib, kNewFileCosts.iterations, kNewFileCosts.parallelism);
  ASSERT_EQ(unlock_code(h, kPassword), "");
  // The costs are spoiled while the vault is open. The change is still refused with the right
  // password, so it goes by the header on disk and not by what the earlier unlock had read.
  set_costs(h, 19456, 4294967295u, 1);
  EXPECT_EQ(error_code(change(h, kPassword, kNewPassword)), "INVALID_PASSWORD");
}

// The recovery envelope opens without the password costs, so recovery works even when no password
// could. It replaces unusable costs with those of a new file, because the new password has to be
// derived with something usable.
TEST(HostileCosts, TheRecoveryKeyGetsTheLawyerBackInWithNewFileCosts) {
  Harness h;
  const std::string key = init_vault(h);
  for (const Costs& c : kUnusableCosts) {
    SCOPED_TRACE(std::to_string(c.memory_kib) + " " + std::to_string(c.iterations) + " " +
                 std::to_string(c.parallelism));
    ASSERT_TRUE(h.call("app_lock").ok);
    set_costs(h, c.memory_kib, c.iterations, c.parallelism);
    Reply r = recover(h, key, kNewPassword);
    ASSERT_TRUE(r.ok) << r.value.dump();
    const SecurityFile after = header_of(h);
    EXPECT_EQ(after.memory_kib, kNewFileCosts.memory_kib);
    EXPECT_EQ(after.iterations, kNewFileCosts.iterations);
    EXPECT_EQ(after.parallelism, kNewFileCosts.parallelism);
    // Recovery leaves the vault open, so it is locked first; the unlock then has to succeed from
    // the rewritten header.
    ASSERT_TRUE(h.call("app_lock").ok);
    EXPECT_EQ(unlock_code(h, kNewPassword), "");
  }
  // Usable costs other than a new file's are kept.
  ASSERT_TRUE(h.call("app_lock").ok);
  // Memory 4096 is far above the 16 that a parallelism of 2 needs, and one iteration is within
  // bounds, so recovery has no reason to replace these costs.
  set_costs(h, 4096, 1, 2);
  ASSERT_TRUE(recover(h, key, kPassword).ok);
  EXPECT_EQ(header_of(h).memory_kib, 4096u);
  EXPECT_EQ(header_of(h).parallelism, 2u);
  EXPECT_EQ(unlock_code(h, kPassword), "");
}

TEST(ChangePassword, RulesAndEffect) {
  Harness h;
  const std::string key = init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // Both passwords would fail validation, but the lock is reported first.
  EXPECT_EQ(error_code(change(h, "", "x")), "APP_LOCKED");
  ASSERT_EQ(unlock_code(h, kPassword), "");
  const std::string bytes = slurp(h.data_dir() / "security.json");
  // An empty current password is a validation error, not a wrong password, and so is a new
  // password equal to the current one.
  EXPECT_EQ(error_code(change(h, "", kNewPassword)), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(change(h, kPassword, kPassword)), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(change(h, kPassword, "12345678901")), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(change(h, "not the password", kNewPassword)), "INVALID_PASSWORD");
  EXPECT_EQ(slurp(h.data_dir() / "security.json"), bytes);
  const SecurityFile before = header_of(h);
  // A change made in an open vault also counts as one new session: the vault stays unlocked, but
  // the generation moves on by one.
  const auto g = h.state().current_generation();
  ASSERT_TRUE(change(h, kPassword, " " + std::string(kNewPassword) + " ").ok);
  EXPECT_TRUE(h.state().is_unlocked());
  EXPECT_EQ(h.state().current_generation(), g + 1);
  const SecurityFile after = header_of(h);
  EXPECT_EQ(after.recovery_envelope, before.recovery_envelope);
  EXPECT_EQ(after.parallelism, before.parallelism);
  EXPECT_EQ(after.iterations, before.iterations);
  EXPECT_NE(after.salt, before.salt);
  EXPECT_EQ(unlock_code(h, kPassword), "INVALID_PASSWORD");
  EXPECT_EQ(unlock_code(h, kNewPassword), "INVALID_PASSWORD");  // the spaces count
  EXPECT_EQ(unlock_code(h, " " + std::string(kNewPassword) + " "), "");
  EXPECT_TRUE(recover(h, key, kPassword).ok);  // the recovery key is unchanged
}

TEST(ReplaceRecoveryKey, RulesAndEffect) {
  Harness h;
  const std::string old_key = init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // The same call gives APP_LOCKED here and VALIDATION_FAILED after the unlock, so the lock is
  // checked before the empty password.
  EXPECT_EQ(error_code(h.call("app_replace_recovery_key", {{"currentPassword", ""}})), "APP_LOCKED");
  ASSERT_EQ(unlock_code(h, kPassword), "");
  EXPECT_EQ(error_code(h.call("app_replace_recovery_key", {{"currentPassword", ""}})), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(h.call("app_replace_recovery_key", {{"currentPassword", "wrong"}})), "INVALID_PASSWORD");
  const SecurityFile before = header_of(h);
  const auto g = h.state().current_generation();
  Reply r = h.call("app_replace_recovery_key", {{"currentPassword", kPassword}});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.value.size(), 1u);
  const std::string new_key = r.value["recoveryKey"].get<std::string>();
  // 64 lower-case hexadecimal digits stand for 32 bytes. The reply carries the key without
  // grouping, and it is the only member there.
  EXPECT_EQ(new_key.size(), 64u);
  EXPECT_EQ(new_key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(new_key, old_key);
  EXPECT_TRUE(h.state().is_unlocked());
  EXPECT_EQ(h.state().current_generation(), g + 1);
  const SecurityFile after = header_of(h);
  // This is the reverse of a password change: the salt and the password envelope stay, so the
  // current password goes on working, and only the recovery envelope is sealed anew.
  EXPECT_EQ(after.salt, before.salt);
  EXPECT_EQ(after.password_envelope, before.password_envelope);
  EXPECT_NE(after.recovery_envelope, before.recovery_envelope);
  EXPECT_EQ(error_code(recover(h, old_key, kNewPassword)), "RECOVERY_KEY_INVALID");
  EXPECT_TRUE(recover(h, new_key, kNewPassword).ok);
  EXPECT_EQ(unlock_code(h, kNewPassword), "");
}

// A lock that lands while a password change or a recovery runs is not undone
// when the command ends: the vault stays locked, and the header it wrote works.
TEST(AccessCommands, ALockDuringTheCommandLeavesTheVaultLocked) {
  Harness h;
  const std::string key = init_vault(h);
  AppState& state = h.state();
  // The lock arrives while the new header is being written.
  auto lock_during_header_write = [&state](files::Op op, const fs::path& path) {
    // The new header is first written to a file whose name starts with security.write-, so
    // creating that file marks a moment inside the command. The hook returns 0, which lets the
    // operation itself go ahead.
    if (op == files::Op::Create && path.filename().string().starts_with("security.write-")) (void)lock_vault(state);
    return 0;
  };
  files::set_fault_hook(lock_during_header_write);
  Reply changed = change(h, kPassword, kNewPassword);
  // Removed before the next unlock, so that no later header write can trigger the lock again.
  files::set_fault_hook(nullptr);
  ASSERT_TRUE(changed.ok);
  EXPECT_FALSE(state.is_unlocked());
  EXPECT_EQ(testing::vault_state(h), "LOCKED");
  EXPECT_EQ(unlock_code(h, kNewPassword), "");

  // The unlock just above opened the vault, and the recovery is meant to start from a locked one.
  ASSERT_TRUE(h.call("app_lock").ok);
  files::set_fault_hook(lock_during_header_write);
  Reply recovered = recover(h, key, kPassword);
  files::set_fault_hook(nullptr);
  ASSERT_TRUE(recovered.ok);
  EXPECT_FALSE(state.is_unlocked());
  EXPECT_EQ(unlock_code(h, kPassword), "");

  // Through the dispatcher: a lock sent while the change runs is answered after it.
  auto pending_change = h.call_async("app_change_password", {{"currentPassword", kPassword}, {"newPassword", kNewPassword}});
  // Sent without waiting for the change. Both must succeed and the vault must end up locked, with
  // the new password already in force.
  auto pending_lock = h.call_async("app_lock", ojson::object());
  EXPECT_TRUE(pending_change->get_future().get().ok);
  EXPECT_TRUE(pending_lock->get_future().get().ok);
  EXPECT_FALSE(state.is_unlocked());
  EXPECT_EQ(unlock_code(h, kNewPassword), "");
}

// The saved file, byte for byte.
const std::string kKey = "0123456789abcdef0123456789ABCDEF00112233445566778899aabbccddeeff";
// The file starts with a byte order mark and uses CRLF line ends. The key is regrouped in eights
// but keeps its letter case, so ABCDEF in the second half stays upper case.
const std::string kExpectedFile =
    "\xEF\xBB\xBF"
    "مفتاح استرداد قادرلي\r\n"
    "Qaderly recovery key\r\n"
    "\r\n"
    "01234567 89abcdef 01234567 89ABCDEF 00112233 44556677 8899aabb ccddeeff\r\n"
    "\r\n"
    "يفتح هذا المفتاح ملفاتك إذا نسيت كلمة المرور. احفظ هذا الملف على فلاشة أو اطبعه، وأبعده عن هذا الجهاز وعن "
    "ملفات النسخ الاحتياطية.\r\n"
    "This key opens your files if you forget your password. Keep it away from this computer and from your backup "
    "files.\r\n";

using testing::chosen;

TEST(SaveRecoveryKey, WritesTheExactFileForAnyGrouping) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  const std::vector<std::string> spellings = {
      kKey, "01234567 89abcdef 01234567 89ABCDEF 00112233 44556677 8899aabb ccddeeff",
      "0123-4567-89ab-cdef-0123-4567-89AB-CDEF-0011-2233-4455-6677-8899-aabb-ccdd-eeff",
      "\u00a001234567\t89abcdef\n0123456789ABCDEF\u3000001122334455667788\u200299aabbccddeeff "};
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    const fs::path target = out.path() / ("key-" + std::to_string(i) + ".txt");
    (void)h.shell().take_log();
    h.shell().queue_dialog(chosen(target));
    Reply r = h.call("app_save_recovery_key", {{"recoveryKey", spellings[i]}});
    ASSERT_TRUE(r.ok) << r.value.dump();
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(slurp(target), kExpectedFile) << i;
    auto log = h.shell().take_log();
    ASSERT_EQ(log.size(), 1u);
    // The raw string needs its own json delimiter because the filter name ends in a bracket
    // followed by a quote, which would close a plain raw string too early.
    EXPECT_EQ(log[0], ojson::parse(R"json({"kind":"dialog","dialog":"save","title":"",
      "proposedName":"مفتاح-استرداد-قادرلي.txt","filters":[{"name":"نص (Text)","patterns":["*.txt"]}]})json"));
  }
  EXPECT_EQ(testing::names_in(out.path()).size(), spellings.size());  // no temporaries left
}

TEST(SaveRecoveryKey, RefusalsWriteNothing) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  const fs::path target = out.path() / "key.txt";
  // In turn: 63 digits, 65 digits, 64 characters with a g among them, Arabic-Indic digits and
  // nothing. The fourth is a spelling that recovery accepts, but saving refuses it.
  for (const std::string& bad : {kKey.substr(1), kKey + "0", kKey.substr(1) + "g", spelled(kKey.substr(0, 64), 3),
                                 std::string("")}) {
    (void)h.shell().take_log();
    EXPECT_EQ(error_code(h.call("app_save_recovery_key", {{"recoveryKey", bad}})), "VALIDATION_FAILED") << bad;
    EXPECT_TRUE(h.shell().take_log().empty()) << "no dialog for " << bad;
  }
  // Cancelled, and a choice that is no path.
  EXPECT_EQ(error_code(h.call("app_save_recovery_key", {{"recoveryKey", kKey}})), "OPERATION_CANCELLED");
  // The user did answer this time, so it is reported as a failure and not as a cancellation.
  h.shell().queue_dialog({DialogAnswer::Kind::NotAPath, {}});
  EXPECT_EQ(error_code(h.call("app_save_recovery_key", {{"recoveryKey", kKey}})), "OPERATION_FAILED");
  // The gate taken when the writing starts.
  {
    // The guard holds the gate until the end of this block. The dialog gives a usable path, so the
    // busy gate is the only reason left to refuse, and the calls after the block find it free.
    auto guard = h.state().begin_operation();
    h.shell().queue_dialog(chosen(target));
    EXPECT_EQ(error_code(h.call("app_save_recovery_key", {{"recoveryKey", kKey}})), "OPERATION_BUSY");
  }
  EXPECT_TRUE(testing::names_in(out.path()).empty());
  EXPECT_FALSE(h.call("app_save_recovery_key", ojson::object()).value.is_object());
  // Locked: no dialog at all.
  ASSERT_TRUE(h.call("app_lock").ok);
  (void)h.shell().take_log();
  EXPECT_EQ(error_code(h.call("app_save_recovery_key", {{"recoveryKey", kKey}})), "APP_LOCKED");
  EXPECT_TRUE(h.shell().take_log().empty());
}

// Saved over the vault's own files the key would destroy both envelopes.
TEST(SaveRecoveryKey, NeverWritesInsideTheDataFolder) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  // The two links lead into the data folder from outside, one through a folder and one straight to
  // the security file, so comparing the chosen path as text would not notice them.
  fs::create_directory_symlink(h.data_dir(), out.path() / "data");
  fs::create_symlink(h.data_dir() / "security.json", out.path() / "key.txt");
  const std::string security = slurp(h.data_dir() / "security.json");
  const std::string database = slurp(h.data_dir() / "tavrilo.sqlite");
  const auto entries = testing::vault_entries(h.data_dir(), true);
  for (const fs::path& target :
       {h.data_dir() / "security.json", h.data_dir() / "tavrilo.sqlite", h.data_dir() / "key.txt",
        h.data_dir() / "Backups" / "key.txt", out.path() / "data" / "security.json", out.path() / "key.txt"}) {
    h.shell().queue_dialog(chosen(target));
    EXPECT_EQ(error_code(h.call("app_save_recovery_key", {{"recoveryKey", kKey}})), "OPERATION_FAILED") << target;
  }
  EXPECT_EQ(slurp(h.data_dir() / "security.json"), security);
  EXPECT_EQ(slurp(h.data_dir() / "tavrilo.sqlite"), database);
  EXPECT_EQ(testing::vault_entries(h.data_dir(), true), entries);
  // Replacing the target by a rename would have turned the link into a plain file even with the
  // security file untouched.
  EXPECT_TRUE(fs::is_symlink(out.path() / "key.txt"));
  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_EQ(unlock_code(h, kPassword), "");
  // Beside the data folder is fine.
  h.shell().queue_dialog(chosen(h.app_dir() / "key.txt"));
  EXPECT_TRUE(h.call("app_save_recovery_key", {{"recoveryKey", kKey}}).ok);
}

TEST(SaveRecoveryKey, ALockWhileTheDialogIsOpenWritesNothing) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  const fs::path target = out.path() / "key.txt";
  // The hold has to be set before the command starts, and the wait below makes sure the dialog is
  // open before the lock is sent. Otherwise the lock could come first and the test would prove
  // nothing about an open dialog.
  h.shell().hold_next_dialog();
  h.shell().queue_dialog(chosen(target));
  auto pending = h.call_async("app_save_recovery_key", {{"recoveryKey", kKey}});
  h.shell().wait_for_open_dialog();
  // Other commands run while the user chooses a place.
  EXPECT_TRUE(h.call("settings_get").ok);
  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_EQ(unlock_code(h, kPassword), "");  // a new session: the generation moved twice
  h.shell().release_dialog();
  // The vault is unlocked again by now, so asking only whether it is open would let the write
  // through. The refusal depends on the session having changed since the command began.
  EXPECT_EQ(error_code(pending->get_future().get()), "APP_LOCKED");
  EXPECT_FALSE(fs::exists(target));
}

TEST(SaveRecoveryKey, ReplacesAnExistingFileWholeAndAFailedWriteKeepsIt) {
  Harness h;
  init_vault(h);
  testing::TempDir out;
  const fs::path target = out.path() / "key.txt";
  // Longer than the new content, so writing over it without cutting the file would leave x's at
  // the end.
  testing::put(target, std::string(5000, 'x'));
  h.shell().queue_dialog(chosen(target));
  ASSERT_TRUE(h.call("app_save_recovery_key", {{"recoveryKey", kKey}}).ok);
  EXPECT_EQ(slurp(target), kExpectedFile);

  testing::put(target, "the old key file");
  for (files::Op op : {files::Op::Create, files::Op::Write, files::Op::Sync, files::Op::Rename}) {
    testing::FaultPlan plan(out.path());
    std::size_t n = 0;
    // Armed with 0 nothing fails, and this first run only records the operations. Positions count
    // from 1: if the wanted kind first appears at index 2, n becomes 3.
    plan.arm(0, testing::FaultPlan::Mode::Once);
    // Find the first operation of this kind and fail it.
    h.shell().queue_dialog(chosen(target));
    ASSERT_TRUE(h.call("app_save_recovery_key", {{"recoveryKey", kKey}}).ok);
    const auto ops = plan.ops();
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (ops[i] == op && n == 0) n = i + 1;
    ASSERT_GT(n, 0u);
    // The recording run has just replaced the file, so the old content is put back for the run
    // that fails.
    testing::put(target, "the old key file");
    plan.arm(n, testing::FaultPlan::Mode::Once);
    h.shell().queue_dialog(chosen(target));
    EXPECT_EQ(error_code(h.call("app_save_recovery_key", {{"recoveryKey", kKey}})), "OPERATION_FAILED");
    EXPECT_EQ(slurp(target), "the old key file");
    // The temporary file must be gone as well, even when the failing step is the final rename.
    EXPECT_EQ(testing::names_in(out.path()), std::vector<std::string>{"key.txt"});
  }
}

TEST(Print, AnswersWhileTheGateIsHeldAndWhileLocked) {
  Harness h;
  EXPECT_TRUE(h.call("app_print").ok);
  auto guard = h.state().begin_operation();
  EXPECT_TRUE(h.call("app_print").ok);
  // Released by hand, because the guard lives to the end of the test and would otherwise hold the
  // gate through the setup and the second begin_operation.
  guard.value().release();
  init_vault(h);
  auto again = h.state().begin_operation();
  EXPECT_TRUE(h.call("app_print").ok);
  EXPECT_EQ(h.shell().take_log().back()["kind"], "print");
}

}  // namespace
}  // namespace tavrilo
