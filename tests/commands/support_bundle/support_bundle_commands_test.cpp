// support_bundle_save through the dispatcher, as the page calls it, against the
// real back end: the dialog, the refusals before and after it, and what the
// bundle holds after the vault's whole life.
#include <gtest/gtest.h>

#include <sodium.h>

#include <cctype>
#include <map>

#include "logging/logging.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"
#include "support/zip_entries.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::error_code;
using testing::Harness;
using testing::init_vault;
using testing::kPassword;
using testing::names_in;
using testing::read_zip;
using testing::slurp;
using testing::TempDir;

// The label is Arabic, so the dialog check further down also shows that text outside ASCII reaches
// the filter unchanged.
const ojson kArgs = {{"filterLabel", "حزمة دعم ZIP"}};

using testing::chosen;

// The answer must be queued before the call, since the command asks for it while it runs. With
// nothing queued the command ends as OPERATION_CANCELLED, which a later test relies on.
Reply save_to(Harness& h, const fs::path& p, const ojson& args = kArgs) {
  h.shell().queue_dialog(chosen(p));
  return h.call("support_bundle_save", args);
}

// The entries' contents by name.
std::map<std::string, std::string> contents_of(const fs::path& bundle) {
  std::map<std::string, std::string> out;
  // A repeated name would replace the earlier entry, so the size of the map counts distinct names.
  for (auto& e : read_zip(slurp(bundle))) out[e.name] = e.content;
  return out;
}

TEST(SupportBundleSave, SavesTheBundleOfThisInstallation) {
  Harness h;
  init_vault(h);
  // Made to fail on purpose: it puts an INVALID_PASSWORD event in the log, which the bundle's log
  // entries are checked for below.
  EXPECT_EQ(error_code(h.call("app_unlock", {{"password", "not the password"}})), "INVALID_PASSWORD");
  TempDir out;
  (void)h.shell().take_log();
  // The chosen name ends in .txt while the file is expected as bundle.zip: the extension is
  // replaced, not added to. The dialog log was emptied just before, so the single entry found
  // afterwards belongs to this call.
  Reply r = save_to(h, out.path() / "bundle.txt");
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_TRUE(r.value.is_null());
  auto log = h.shell().take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], ojson::parse(R"json({"kind":"dialog","dialog":"save","title":"",
      "proposedName":"qaderly-support.zip","filters":[{"name":"حزمة دعم ZIP","patterns":["*.zip"]}]})json"));
  EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"bundle.zip"});

  auto entries = contents_of(out.path() / "bundle.zip");
  ASSERT_EQ(entries.size(), 4u);
  // Indexing a map with an absent name would insert an empty entry, so the number of entries is
  // asserted before any is looked up.
  const std::string system = entries["system.json"];
  // The comma is part of the search so that the number has to end there; 60 would not match.
  EXPECT_NE(system.find("\"schemaMigrationVersion\": 6,"), std::string::npos) << system;
  EXPECT_NE(system.find("\"language\": \"ar\",\n    \"theme\": \"system\""), std::string::npos) << system;
  EXPECT_NE(system.find("\"osFamily\": \"linux\""), std::string::npos) << system;
  // Today's log: this start, and the failed unlock, rebuilt.
  const std::string today = entries["logs/01.log"];
  EXPECT_NE(today.find("Z INFO application starting version=" QADERLY_VERSION " os=linux\n"), std::string::npos)
      << today;
  EXPECT_NE(today.find("Z ERROR command failed error_code=INVALID_PASSWORD\n"), std::string::npos) << today;
  // A time such as 2026-03-10T12:00:00Z takes 20 characters, and cutting it off leaves text that
  // can be compared exactly. As the whole remainder is compared, this also shows that the entry
  // holds one line and no other code.
  EXPECT_EQ(entries["recent-codes.log"].substr(20), " ERROR command failed error_code=INVALID_PASSWORD\n");
}

// No dialog answer is queued and the shell's log is read once, at the end. Every refusal in
// between therefore has to come before the dialog is opened.
TEST(SupportBundleSave, RefusalsBeforeTheDialogShowNone) {
  Harness h;
  init_vault(h);
  // No argument, or not a text: the bridge's plain rejection.
  EXPECT_TRUE(h.call("support_bundle_save", ojson::object()).value.is_string());
  EXPECT_TRUE(h.call("support_bundle_save", {{"filterLabel", 5}}).value.is_string());
  {
    // Holds the operation gate for this block. It is let go at the closing brace, before app_lock
    // is called.
    auto guard = h.state().begin_operation();
    EXPECT_EQ(error_code(h.call("support_bundle_save", kArgs)), "OPERATION_BUSY");
  }
  ASSERT_TRUE(h.call("app_lock").ok);
  // The arguments are well formed and the gate is free again, so the lock is the one reason left
  // to refuse.
  EXPECT_EQ(error_code(h.call("support_bundle_save", kArgs)), "APP_LOCKED");
  EXPECT_TRUE(h.shell().take_log().empty()) << "no dialog";
}

TEST(SupportBundleSave, RefusalsAfterTheDialogWriteNothing) {
  Harness h;
  init_vault(h);
  TempDir out;
  // No answer was queued, which the shell treats as a dialog the user closed.
  EXPECT_EQ(error_code(h.call("support_bundle_save", kArgs)), "OPERATION_CANCELLED");
  // An answer that is not a path counts as a failure, not as a cancellation.
  h.shell().queue_dialog({DialogAnswer::Kind::NotAPath, {}});
  EXPECT_EQ(error_code(h.call("support_bundle_save", kArgs)), "OPERATION_FAILED");
  {
    // Another command holds the gate when the user confirms the dialog.
    h.shell().hold_next_dialog();
    h.shell().queue_dialog(chosen(out.path() / "b.zip"));
    auto pending = h.call_async("support_bundle_save", kArgs);
    h.shell().wait_for_open_dialog();
    auto guard = h.state().begin_operation();
    h.shell().release_dialog();
    // get() waits for the command to finish while the guard is still in scope, so the gate can't
    // come free too early.
    EXPECT_EQ(error_code(pending->get_future().get()), "OPERATION_BUSY");
  }
  // A bundle may not land inside the vault's own folder. Tried directly in it, in a subfolder, and
  // on the database file itself.
  EXPECT_EQ(error_code(save_to(h, h.data_dir() / "b.zip")), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(save_to(h, h.data_dir() / "Backups" / "b.zip")), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(save_to(h, h.data_dir() / "tavrilo.sqlite")), "VALIDATION_FAILED");
  // A missing parent folder is not created; the save fails instead.
  EXPECT_EQ(error_code(save_to(h, out.path() / "missing" / "b.zip")), "OPERATION_FAILED");
  // After all the refusals so far, neither the user's folder nor the vault's has gained a file, a
  // half-written one included.
  EXPECT_TRUE(names_in(out.path()).empty());
  EXPECT_EQ(testing::vault_entries(h.data_dir()),
            (std::vector<std::string>{"Backups", "attachments", "security.json", "tavrilo.sqlite"}));

  // An existing file under the final name is kept byte for byte.
  testing::put(out.path() / "b.zip", "mine");
  // The dialog returned b.txt, but the name written would be b.zip. That file already exists and
  // the user was not asked about it, so the save is refused instead of replacing it.
  EXPECT_EQ(error_code(save_to(h, out.path() / "b.txt")), "OPERATION_FAILED");
  EXPECT_EQ(slurp(out.path() / "b.zip"), "mine");

  // A pending vault journal: its replay comes first.
  testing::put(h.data_dir() / "vault-delete.json", R"({"version":1,"kind":"DeleteAll"})");
  EXPECT_EQ(error_code(save_to(h, out.path() / "c.zip")), "VAULT_INTERRUPTED");
  EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"b.zip"});
}

TEST(SupportBundleSave, ASessionChangeWhileTheDialogIsOpenWritesNothing) {
  // Two runs: locked when the dialog closes, and locked then unlocked again. In the second the app
  // is open at that moment, so a check of the current state alone would let the save through. The
  // command has to notice that the session it began in is over.
  for (bool unlock_again : {false, true}) {
    Harness h;
    init_vault(h);
    TempDir out;
    h.shell().hold_next_dialog();
    h.shell().queue_dialog(chosen(out.path() / "b.zip"));
    auto pending = h.call_async("support_bundle_save", kArgs);
    h.shell().wait_for_open_dialog();
    EXPECT_TRUE(h.call("settings_get").ok) << "the gate is free while the user chooses";
    ASSERT_TRUE(h.call("app_lock").ok);
    if (unlock_again) {
      ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
    }
    h.shell().release_dialog();
    EXPECT_EQ(error_code(pending->get_future().get()), "APP_LOCKED");
    EXPECT_TRUE(names_in(out.path()).empty());
  }
}

TEST(SupportBundleSave, AnEmptyFilterLabelIsShownAsItIs) {
  Harness h;
  init_vault(h);
  TempDir out;
  (void)h.shell().take_log();
  // The chosen name has no extension at all, and the file is expected as b.zip.
  ASSERT_TRUE(save_to(h, out.path() / "b", {{"filterLabel", ""}}).ok);
  EXPECT_EQ(h.shell().take_log()[0]["filters"], ojson::parse(R"([{"name":"","patterns":["*.zip"]}])"));
  EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"b.zip"});
}

// The whole life of a vault leaves its secrets in memory, in files and in the
// log writer's path; none of them may reach a bundle. Lines that carry them are
// also forced into the log, the way a careless future event would, to prove
// the filter drops them rather than that nobody wrote them.
TEST(SupportBundleSave, HoldsNoSecretNameOrFileNameAfterTheVaultsWholeLife) {
  // Takes one vault through saving its recovery key, a password change, recovery and a profile
  // update, then searches the bundle for every value used. The steps depend on one another: each
  // password must be the one in force when it is used.
  Harness h;
  TempDir out;
  const std::string lawyer = "Mona Adel Farouk";
  const std::string client = "Karim Said Mansour";
  const std::string client_ar = "كريم سعيد منصور";
  const std::string key_file = "recovery-key-of-mona.txt";
  const std::string second = "the second office password";
  const std::string third = "the password after recovery";

  // Set-up hands back the recovery key, needed twice below and itself one of the secrets searched
  // for.
  const std::string recovery = init_vault(h, kPassword, "en", lawyer);
  h.shell().queue_dialog(chosen(out.path() / key_file));
  ASSERT_TRUE(h.call("app_save_recovery_key", {{"recoveryKey", recovery}}).ok);
  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_TRUE(h.call("app_unlock", {{"password", kPassword}}).ok);
  ASSERT_TRUE(h.call("app_change_password", {{"currentPassword", kPassword}, {"newPassword", second}}).ok);
  ASSERT_TRUE(h.call("app_lock").ok);
  ASSERT_TRUE(h.call("app_recover_access", {{"recoveryKey", recovery}, {"newPassword", third}}).ok);
  // The first password is no longer valid after the change and the recovery. This leaves one real
  // INVALID_PASSWORD event for the last check to find.
  EXPECT_EQ(error_code(h.call("app_unlock", {{"password", kPassword}})), "INVALID_PASSWORD");
  ASSERT_TRUE(h.call("profile_update", {{"profile",
                                         {{"fullName", lawyer},
                                          {"barNumber", "1234567"},
                                          {"phone", "+20 100 123 4567"},
                                          {"officeAddress", "12 Tahrir St"},
                                          {"defaultCurrency", "EGP"}}}})
                  .ok);
  // Opened with the third password, the one in force since the recovery.
  const DataKey key = testing::data_key_of(h.data_dir(), third);
  // Two hex digits for each byte, and one more place for the terminating zero that sodium_bin2hex
  // writes.
  char hex[DataKey::kSize * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, key.bytes().data(), key.bytes().size());
  std::string upper = hex;
  // Cast to unsigned char first: toupper is undefined for negative values other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Built with an explicit length, since the key may contain a zero byte that would end a C string
  // early.
  const std::string raw_key(reinterpret_cast<const char*>(key.bytes().data()), key.bytes().size());

  // The data key is listed three ways, as lower-case hex, upper-case hex and raw bytes, because
  // the search compares exact bytes and one spelling would not find another.
  const std::vector<std::string> secrets = {kPassword, second, third, recovery, hex, upper, raw_key, lawyer, client,
                                            client_ar, key_file, out.path().string(), h.data_dir().string(),
                                            "1234567", "+20 100 123 4567", "Tahrir"};
  // Careless events: secrets in the fields of the two allowed events and of others.
  for (const std::string& s : secrets) {
    // Four lines for each secret: in the code of a failed command, in the version and then the os
    // of the start event, and in an event of another kind. In the first three the event's own name
    // is an allowed one, so the filter has to judge the values too.
    logging::log_error(logging::kLoggingTarget, "command failed", {{"error_code", s}});
    logging::log_info(logging::kLoggingTarget, "application starting", {{"version", s}, {"os", "linux"}});
    logging::log_info(logging::kLoggingTarget, "application starting", {{"version", QADERLY_VERSION}, {"os", s}});
    logging::log_info(logging::kLoggingTarget, "client saved", {{"name", s}});
  }
  // Here the code itself is a valid one and the secret sits in an additional field, so accepting
  // the line whole because of its code would leak the name.
  logging::log_error(logging::kLoggingTarget, "command failed",
                     {{"error_code", "OPERATION_BUSY"}, {"client", client}});
  // Needed before the files are read, so that the lines just logged are in them.
  logging::flush_log();
  std::string raw_logs;
  for (const std::string& name : names_in(h.data_dir() / "logs")) raw_logs += slurp(h.data_dir() / "logs" / name);
  // Shows that the forced lines did reach the log files. Without this the absence of the secrets
  // from the bundle would prove nothing about the filter.
  for (const std::string& s : {client, recovery, key_file}) ASSERT_NE(raw_logs.find(s), std::string::npos) << s;

  // The user's own file name holds a client's name; the checks below show that it is not repeated
  // inside the bundle.
  const fs::path bundle = out.path() / "support-for-karim.zip";
  ASSERT_TRUE(save_to(h, bundle).ok);
  const std::string archive = slurp(bundle);
  ASSERT_FALSE(archive.empty());
  // Searches the archive's raw bytes as well as the unpacked names and contents. Compressed text
  // can't be found in the raw bytes, while the archive's own headers and comments are not part of
  // the unpacked contents.
  std::string everything = archive;
  for (const auto& [name, content] : contents_of(bundle)) everything += name + "\n" + content;
  for (const std::string& s : secrets) EXPECT_EQ(everything.find(s), std::string::npos) << "found: " << s;
  EXPECT_EQ(everything.find("support-for-karim"), std::string::npos);
  // First names alone, so that a line cut short or a name split into parts is found too.
  EXPECT_EQ(everything.find("Karim"), std::string::npos);
  EXPECT_EQ(everything.find("Mona"), std::string::npos);
  // What it does hold: the failed unlock among the recognised codes.
  EXPECT_NE(contents_of(bundle)["recent-codes.log"].find("error_code=INVALID_PASSWORD\n"), std::string::npos);
}

}  // namespace
}  // namespace tavrilo
