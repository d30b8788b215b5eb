// The vault's life through the dispatcher, as the page drives it: set-up,
// lock, restart, unlock, and set-up made to fail at every file-system step.
#include <gtest/gtest.h>

#include "db/database.h"
#include "services/vault/security_file.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::error_code;
using testing::FaultPlan;
using testing::Harness;
using testing::init_vault;
using testing::kPassword;
using testing::names_in;
using testing::vault_state;

// Gives back the whole status object, so the comparisons below also fail on a missing or extra
// field, not only on a wrong vaultState.
ojson status_of(Harness& h) { return h.call("app_get_status").value; }

// The timeout key is written only when a value is passed, so leaving it out exercises the
// command's default. A timeout of 0 is still sent, because the test is for presence and not for a
// non-zero number.
ojson init_args(const std::string& password, const std::string& name, const std::string& language,
                std::optional<std::uint32_t> timeout = std::nullopt) {
  ojson input = {{"password", password}, {"fullName", name}, {"language", language}};
  if (timeout) input["lockTimeoutMinutes"] = *timeout;
  return {{"input", input}};
}

// Follows one vault through its states and checks two things beside them: the generation rises by
// one on set-up and on each accepted unlock, and unlocking leaves the header file byte for byte as
// it was.
TEST(VaultLifecycle, EmptySetupLockRestartUnlock) {
  Harness h;
  EXPECT_EQ(status_of(h), ojson::parse(R"({"initialized":false,"unlocked":false,"vaultState":"EMPTY"})"));
  // Generations are compared with a value read just before, so the test does not depend on where
  // the count starts.
  const auto g0 = h.state().current_generation();
  const std::string recovery = init_vault(h);
  EXPECT_EQ(recovery.size(), 64u);
  EXPECT_EQ(h.state().current_generation(), g0 + 1);
  EXPECT_EQ(status_of(h), ojson::parse(R"({"initialized":true,"unlocked":true,"vaultState":"UNLOCKED"})"));
  // An exact list: a set-up temporary still lying in the folder would show up here as an extra
  // entry.
  EXPECT_EQ(testing::vault_entries(h.data_dir()),
            (std::vector<std::string>{"Backups", "attachments", "security.json", "tavrilo.sqlite"}));
  EXPECT_TRUE(names_in(h.data_dir() / "attachments").empty());

  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_EQ(vault_state(h), "LOCKED");
  // After the restart the vault still reads as initialized, so that answer has to come from the
  // files and not from the memory of the earlier run.
  h.restart();
  EXPECT_EQ(status_of(h), ojson::parse(R"({"initialized":true,"unlocked":false,"vaultState":"LOCKED"})"));

  // Kept until the last line of the test, after two accepted and three refused unlocks.
  const std::string before = testing::slurp(h.data_dir() / "security.json");
  // Read afresh after the restart instead of reusing g0, so nothing is assumed about what a
  // restart does to the count.
  const auto g1 = h.state().current_generation();
  // Two tries, so that a first refusal which changed how the next one is answered would be
  // noticed.
  for (int i = 0; i < 2; ++i) {
    Reply wrong = h.call("app_unlock", {{"password", "correct horse batterY"}});
    EXPECT_EQ(error_code(wrong), "INVALID_PASSWORD");
  }
  EXPECT_FALSE(h.state().is_unlocked());
  // Refused passwords do not move the generation; a move would make work begun in the present
  // session look out of date.
  EXPECT_EQ(h.state().current_generation(), g1);
  ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  EXPECT_EQ(vault_state(h), "UNLOCKED");
  EXPECT_EQ(h.state().current_generation(), g1 + 1);

  // A wrong password while unlocked leaves the session open; a second unlock works again.
  EXPECT_EQ(error_code(h.call("app_unlock", {{"password", "nope"}})), "INVALID_PASSWORD");
  EXPECT_TRUE(h.state().is_unlocked());
  ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  // From g1 + 1 to g1 + 2: the refused password in between added nothing, while the second unlock
  // counted although the vault was already open.
  EXPECT_EQ(h.state().current_generation(), g1 + 2);
  EXPECT_EQ(testing::slurp(h.data_dir() / "security.json"), before);
}

// Only the language and the timeout come from the input here; the other settings are the defaults
// that set-up writes.
TEST(VaultLifecycle, SetupAppliesSettingsAndProfileAsGiven) {
  Harness h;
  ASSERT_TRUE(h.call("app_initialize", init_args(kPassword, "  Mona Adel ", "en", 30)).ok);
  EXPECT_EQ(h.call("settings_get").value,
            ojson::parse(R"({"language":"en","theme":"system","dateFormat":"dd/MM/yyyy","weekStartsOn":6,
              "usageCountersEnabled":false,"lockTimeoutMinutes":30,"keepRunningInTray":false})"));
  // The spaces around the name are stored as typed. Set-up looks at them only to decide whether
  // the name is blank.
  EXPECT_EQ(h.call("profile_get").value,
            ojson::parse(R"({"fullName":"  Mona Adel ","barNumber":null,"phone":null,"officeAddress":null,
              "defaultCurrency":"EGP"})"));
}

// Checks the limits of each input from both sides: 11 and 12 characters of password, 0 and 1, then
// 1440 and 1441 minutes of timeout. Blank names and inexact language codes are refused too.
TEST(VaultSetup, ValidationTable) {
  // With its 22 bytes this would pass a minimum of 12 bytes, so its refusal shows that the length
  // is counted in characters.
  const std::string eleven_arabic = "ابتثجحخدذرز";   // 11 letters, 22 bytes
  const std::string twelve_arabic = "ابتثجحخدذرزس";  // 12 letters
  struct Case {
    ojson args;
    std::string expected;  // "" = accepted
  };
  // The blank names include a no-break space and an ideographic space, so a check for ASCII blanks
  // alone would let one through. "AR" and " en" show that the language is matched exactly, without
  // trimming or folding case.
  const std::vector<Case> cases = {
      {init_args(eleven_arabic, "Mona", "ar"), "VALIDATION_FAILED"},
      {init_args("12345678901", "Mona", "ar"), "VALIDATION_FAILED"},
      {init_args("123456789012", "Mona", "ar"), ""},
      {init_args(twelve_arabic, "Mona", "ar"), ""},
      {init_args(kPassword, "   ", "ar"), "VALIDATION_FAILED"},
      {init_args(kPassword, "\u00a0\u3000\t", "ar"), "VALIDATION_FAILED"},
      {init_args(kPassword, "", "ar"), "VALIDATION_FAILED"},
      {init_args(kPassword, " Mona ", "ar"), ""},
      {init_args(kPassword, "Mona", "AR"), "VALIDATION_FAILED"},
      {init_args(kPassword, "Mona", "fr"), "VALIDATION_FAILED"},
      {init_args(kPassword, "Mona", " en"), "VALIDATION_FAILED"},
      {init_args(kPassword, "Mona", "en"), ""},
      {init_args(kPassword, "Mona", "ar", 0), "VALIDATION_FAILED"},
      {init_args(kPassword, "Mona", "ar", 1441), "VALIDATION_FAILED"},
      {init_args(kPassword, "Mona", "ar", 1), ""},
      {init_args(kPassword, "Mona", "ar", 1440), ""},
  };
  for (const auto& c : cases) {
    // A fresh vault for each case: after an accepted one, the next set-up would answer
    // ALREADY_INITIALIZED whatever its input.
    Harness h;
    Reply r = h.call("app_initialize", c.args);
    if (c.expected.empty()) {
      EXPECT_TRUE(r.ok) << c.args.dump() << " " << r.value.dump();
      EXPECT_EQ(vault_state(h), "UNLOCKED");
    } else {
      EXPECT_EQ(error_code(r), c.expected) << c.args.dump();
      // A refused set-up has to leave the folder empty as well, or the corrected second try could
      // be taken for a set-up over an existing vault.
      EXPECT_EQ(vault_state(h), "EMPTY") << c.args.dump();
      EXPECT_TRUE(testing::vault_entries(h.data_dir()).empty()) << c.args.dump();
    }
  }
}

// One vault serves all the refusals, because input that cannot be decoded never starts a set-up.
// The accepted call at the end would fail if one of them had.
TEST(VaultSetup, ArgumentForms) {
  Harness h;
  // Decoding failures come back as a plain string and command errors as an object. The object is
  // dumped, so a wrong kind of failure still shows readably in the comparison.
  auto reject = [&](const ojson& input) {
    Reply r = h.call("app_initialize", {{"input", input}});
    EXPECT_FALSE(r.ok);
    return r.value.is_string() ? r.value.get<std::string>() : r.value.dump();
  };
  // Two elements fail because the third, the language, has no default. The text still names all 4
  // fields, though 3 elements are enough.
  EXPECT_EQ(reject(ojson::array({"a", "b"})),
            "invalid args `input` for command `app_initialize`: invalid length 2, expected struct InitializeInput "
            "with 4 elements");
  EXPECT_EQ(reject(ojson::array({"a", "b", "c", 15, 1})),
            "invalid args `input` for command `app_initialize`: invalid length 5, expected fewer elements in array");
  // Null is not the same as leaving the field out: a missing timeout becomes 15, a null one is
  // refused.
  EXPECT_NE(reject({{"password", kPassword}, {"fullName", "M"}, {"language", "ar"}, {"lockTimeoutMinutes", nullptr}})
                .find("invalid type: null"),
            std::string::npos);
  // Three elements: the timeout defaults to 15.
  ASSERT_TRUE(h.call("app_initialize", {{"input", ojson::array({kPassword, "Mona", "en"})}}).ok);
  EXPECT_EQ(h.call("settings_get").value["lockTimeoutMinutes"], 15);
}

// What counts as an existing vault. Each block has its own folder, so files from one case cannot
// decide the next.
TEST(VaultSetup, AlreadyInitializedCasesAndSetupAfterDeleteAll) {
  {
    Harness h;
    init_vault(h);
    // The header holds what is needed to open the vault, so a refused second set-up must not
    // change a byte of it.
    const std::string header = testing::slurp(h.data_dir() / "security.json");
    EXPECT_EQ(error_code(h.call("app_initialize", init_args(kPassword, "Other", "en"))), "ALREADY_INITIALIZED");
    EXPECT_EQ(testing::slurp(h.data_dir() / "security.json"), header);
  }
  {
    Harness h;
    // A lone set-up temporary is what a killed set-up leaves: set-up may start over.
    testing::put(h.data_dir() / "security.tmp", "{}");
    EXPECT_EQ(vault_state(h), "EMPTY");
    init_vault(h);
    EXPECT_EQ(vault_state(h), "UNLOCKED");
  }
  {
    Harness h;
    // The presence of the file is enough here: its content has no header fields, and set-up still
    // refuses to start over it.
    testing::put(h.data_dir() / "security.previous", "{}");
    EXPECT_EQ(error_code(h.call("app_initialize", init_args(kPassword, "Mona", "ar"))), "ALREADY_INITIALIZED");
    // (the repair puts the previous header back first)
    EXPECT_EQ(testing::vault_entries(h.data_dir()), std::vector<std::string>{"security.json"});
  }
  {
    Harness h;
    // Logs can be there before the first set-up, so a folder holding nothing else has to count as
    // empty.
    fs::create_directories(h.data_dir() / "logs");
    testing::put(h.data_dir() / "logs" / "tavrilo.log.2026-01-01", "x");
    init_vault(h);
    EXPECT_EQ(vault_state(h), "UNLOCKED");
  }
}

TEST(VaultUnlock, MigratesAnOlderVaultAndSurvivesAFailedIndexRebuild) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // The header stays in place while the database is replaced, so the new database needs the same
  // key or the unlock could not open it.
  const DataKey key = testing::data_key_of(h.data_dir());
  {
    // Replace the database with one at schema version 5 (no keep_running_in_tray),
    // holding the profile, and without a search index.
    fs::remove(h.data_dir() / "tavrilo.sqlite");
    // The connection lives only in this block and is closed before the unlock opens the same file.
    auto conn = db::create_vault_database(h.data_dir() / "tavrilo.sqlite", key);
    ASSERT_TRUE(conn.ok());
    // Stopping at 5 leaves the unlock one migration to run, which the version check below reads
    // back as 6.
    ASSERT_TRUE(db::run_migrations_up_to(*conn, 5).ok());
    ASSERT_TRUE(conn->execute("INSERT INTO lawyer_profile (id, full_name, created_at, updated_at) VALUES (1, 'M', "
                              "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')")
                    .ok());
    ASSERT_TRUE(conn->execute_batch("DROP TABLE search_index").ok());
  }
  ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", key);
  ASSERT_TRUE(conn.ok());
  EXPECT_EQ(db::read_schema_version(*conn), 6);
  // The row comes from a schema without this column, so false is what the migration supplies.
  EXPECT_EQ(h.call("settings_get").value["keepRunningInTray"], false);
}

// The tray takes its language and hiding from settings kept in the vault's database, so they can
// apply only once an unlock has opened it.
TEST(VaultUnlock, AppliesTheTraySettings) {
  Harness h;
  h.application().tray().available = true;
  init_vault(h, kPassword, "en");
  ASSERT_TRUE(h.call("settings_update", {{"input",
                                          {{"language", "en"},
                                           {"theme", "dark"},
                                           {"dateFormat", "yyyy-MM-dd"},
                                           {"weekStartsOn", 0},
                                           {"lockTimeoutMinutes", 5},
                                           {"keepRunningInTray", true}}}})
                  .ok);
  h.restart();
  // Set again because the restart gives a new application, whose tray does not keep the value set
  // above.
  h.application().tray().available = true;
  // Still the defaults, although the stored settings say otherwise: the vault is locked and they
  // cannot be read yet.
  EXPECT_FALSE(h.application().tray().hide_to_tray);
  EXPECT_FALSE(h.application().tray().english);
  (void)h.shell().take_log();
  ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  EXPECT_TRUE(h.application().tray().hide_to_tray);
  EXPECT_TRUE(h.application().tray().english);
  const auto log = h.shell().take_log();
  // The log was emptied before the unlock, so this single entry is the unlock's own, and one
  // update carries both settings.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["kind"], "tray");
  EXPECT_EQ(log[0]["show"], "Show Tavrilo");
}

TEST(VaultUnlock, RepairsAnInterruptedHeaderReplacementFirst) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // Imitates a process that died after moving the old header aside and before the new one took its
  // name.
  fs::rename(h.data_dir() / "security.json", h.data_dir() / "security.previous");
  h.restart();
  ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  EXPECT_TRUE(fs::exists(h.data_dir() / "security.json"));
  EXPECT_FALSE(fs::exists(h.data_dir() / "security.previous"));
}

// Three refusals with the correct password, each for another reason: no header, an unusable
// header, and a gate that is taken.
TEST(VaultUnlock, FailuresLeaveTheStateAsItWas) {
  Harness h;
  EXPECT_EQ(error_code(h.call("app_unlock", {{"password", kPassword}})), "OPERATION_FAILED");  // no header
  init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // A header with costs no machine can give: refused, not fatal.
  auto header = read_security_file(h.data_dir() / "security.json").value();
  // About 4 TiB of memory, since the field counts KiB. The refusal has to arrive as an ordinary
  // error reply and not end the process.
  header.memory_kib = 0xFFFFFFFFu;
  ASSERT_TRUE(write_security_file(h.data_dir() / "security.json", header).ok());
  EXPECT_EQ(error_code(h.call("app_unlock", {{"password", kPassword}})), "INVALID_PASSWORD");
  EXPECT_FALSE(h.state().is_unlocked());
  // The gate held by another command.
  auto guard = h.state().begin_operation();
  // The spoiled header is still on disk and would give INVALID_PASSWORD, so this answer shows that
  // the gate is tried before the password. The guard holds the gate until the test ends.
  EXPECT_EQ(error_code(h.call("app_unlock", {{"password", kPassword}})), "OPERATION_BUSY");
}

// How many file-system operations a set-up that goes well makes.
std::size_t setup_operation_count() {
  Harness h;
  // Never armed, so it only counts. It is made after the harness, as in the tests below, so that
  // step n means the same operation in both places.
  FaultPlan counter(h.data_dir());
  init_vault(h);
  return counter.count();
}

// Set-up failing at each file-system operation in turn, then the application
// started again: the user can always go on, with set-up or with the password.
TEST(VaultSetupFaults, EveryFailedStepLeavesAVaultTheUserCanGoOnWith) {
  const std::size_t steps = setup_operation_count();
  // Guards the loop: with a count of zero the test would pass without trying anything.
  ASSERT_GE(steps, 10u);
  for (std::size_t n = 1; n <= steps; ++n) {
    Harness h;
    std::string recovery;
    {
      // The plan ends with this block, so the restart and all that follows run without faults.
      FaultPlan plan(h.data_dir());
      plan.arm(n, FaultPlan::Mode::Once);
      // The reply itself is not judged, since set-up may get over some failures. What counts is
      // the state found after the restart.
      Reply r = h.call("app_initialize", init_args(kPassword, "Mona", "ar"));
      if (r.ok) recovery = r.value["recoveryKey"].get<std::string>();
    }
    h.restart();
    const std::string state = vault_state(h);
    if (state == "EMPTY") {
      EXPECT_TRUE(testing::vault_entries(h.data_dir()).empty()) << "step " << n << ": leftovers";
      init_vault(h);
      EXPECT_EQ(vault_state(h), "UNLOCKED") << n;
    } else {
      // Anything but EMPTY must be a finished vault that the chosen password opens, even when the
      // reply to set-up was an error.
      ASSERT_EQ(state, "LOCKED") << "step " << n;
      ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok) << n;
      EXPECT_EQ(testing::vault_entries(h.data_dir()),
                (std::vector<std::string>{"Backups", "attachments", "security.json", "tavrilo.sqlite"}))
          << n;
    }
  }
}

// As a crash: nothing after the N-th operation reaches the disk. Before the
// journal exists only set-up temporaries can remain: the vault reads as empty and
// a new set-up goes through; after it, the next start finishes the set-up.
TEST(VaultSetupFaults, CrashAtEveryStepLeavesTemporariesOrAFinishedVault) {
  const std::size_t steps = setup_operation_count();
  for (std::size_t n = 1; n <= steps; ++n) {
    Harness h;
    {
      FaultPlan plan(h.data_dir());
      // Unlike Once, this mode also stops the clean-up that follows a failure, so recovery is left
      // to the next start.
      plan.arm(n, FaultPlan::Mode::Crash);
      (void)h.call("app_initialize", init_args(kPassword, "Mona", "ar"));
    }
    h.restart();
    const std::string state = vault_state(h);
    if (state == "LOCKED") {
      EXPECT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok) << n;
    } else {
      // Temporaries may remain at this point, so the folder is not checked yet. The exact list
      // below shows that the new set-up removed them.
      ASSERT_EQ(state, "EMPTY") << n;
      EXPECT_TRUE(h.call("app_initialize", init_args(kPassword, "Mona", "ar")).ok) << n;
      EXPECT_EQ(testing::vault_entries(h.data_dir()),
                (std::vector<std::string>{"Backups", "attachments", "security.json", "tavrilo.sqlite"}))
          << n;
    }
  }
}

}  // namespace
}  // namespace tavrilo
