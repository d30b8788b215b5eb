// Settings and the lawyer's profile through the dispatcher.
#include <gtest/gtest.h>

#include "db/database.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

using testing::error_code;
using testing::Harness;
using testing::init_vault;

// Starts from a complete valid input and lays the changes over it, so a test names only what it is
// about. A key that is not there yet is added, which is how an unexpected field gets in.
ojson settings_input(ojson changes = ojson::object()) {
  ojson in = {{"language", "ar"},        {"theme", "light"},         {"dateFormat", "yyyy-MM-dd"},
              {"weekStartsOn", 1},       {"lockTimeoutMinutes", 20}, {"keepRunningInTray", false}};
  for (auto it = changes.begin(); it != changes.end(); ++it) in[it.key()] = it.value();
  return {{"input", in}};
}

// Works like settings_input, but under the profile argument. A change to nullptr sends a JSON
// null; it does not remove the field.
ojson profile_input(ojson changes = ojson::object()) {
  ojson p = {{"fullName", "Mona Adel"}, {"barNumber", "12/345"}, {"phone", "+20 100"},
             {"officeAddress", "Cairo"}, {"defaultCurrency", "EGP"}};
  for (auto it = changes.begin(); it != changes.end(); ++it) p[it.key()] = it.value();
  return {{"profile", p}};
}

// Arguments that cannot be decoded come back as plain text, while errors such as VALIDATION_FAILED
// come with a value that is not a string. Those give an empty string here, so a comparison with a
// rejection text fails for them.
std::string rejection(const Reply& r) { return r.value.is_string() ? r.value.get<std::string>() : ""; }

TEST(Settings, UpdateValidatesStoresAndReturnsTheRecord) {
  Harness h;
  init_vault(h);
  Reply r = h.call("settings_update", settings_input());
  ASSERT_TRUE(r.ok) << r.value.dump();
  // The record has one field that the input lacks, usageCountersEnabled, which is read back from
  // the store.
  EXPECT_EQ(r.value, ojson::parse(R"({"language":"ar","theme":"light","dateFormat":"yyyy-MM-dd","weekStartsOn":1,
    "usageCountersEnabled":false,"lockTimeoutMinutes":20,"keepRunningInTray":false})"));
  EXPECT_EQ(h.call("settings_get").value, r.value);
  // 1 and 1440, which is 24 hours of 60 minutes, are the last accepted values on each side; 0 and
  // 1441 are in the refused list below.
  for (std::uint32_t ok : {1u, 1440u})
    EXPECT_TRUE(h.call("settings_update", settings_input({{"lockTimeoutMinutes", ok}})).ok);

  const std::vector<ojson> invalid = {
      {{"lockTimeoutMinutes", 0}}, {{"lockTimeoutMinutes", 1441}}, {{"weekStartsOn", 7}},
      {{"language", "AR"}},        {{"language", " ar"}},          {{"language", "fr"}},
      {{"theme", "Dark"}},         {{"theme", ""}},                {{"dateFormat", "dd-MM-yyyy"}},
      {{"dateFormat", "dd.MM.yyyy"}}};
  // Taken after the loop above, so it holds the timeout of 1440, and any refused update that still
  // wrote its 20 minutes would show.
  const ojson stored = h.call("settings_get").value;
  for (const auto& change : invalid) {
    EXPECT_EQ(error_code(h.call("settings_update", settings_input(change))), "VALIDATION_FAILED") << change.dump();
  }
  EXPECT_EQ(h.call("settings_get").value, stored);

  // Decoding failures are plain-text rejections before any work.
  EXPECT_NE(rejection(h.call("settings_update", settings_input({{"weekStartsOn", 300}}))).find("invalid value"),
            std::string::npos);
  // Neither 300 nor -1 fits in an unsigned 8-bit day, so decoding fails. The 7 in the list above
  // does fit, gets decoded and is only then refused by validation.
  EXPECT_NE(rejection(h.call("settings_update", settings_input({{"weekStartsOn", -1}}))).find("invalid value"),
            std::string::npos);
  EXPECT_NE(rejection(h.call("settings_update", settings_input({{"keepRunningInTray", 1}}))).find("invalid type"),
            std::string::npos);
  ojson missing = settings_input();
  missing["input"].erase("keepRunningInTray");
  EXPECT_EQ(rejection(h.call("settings_update", missing)),
            "invalid args `input` for command `settings_update`: missing field `keepRunningInTray`");
  EXPECT_EQ(rejection(h.call("settings_update", {{"input", "x"}})),
            "invalid args `input` for command `settings_update`: invalid type: string \"x\", expected struct "
            "SettingsUpdateInput");
  // A struct may also come as an array with its fields in order. These five values stop short of
  // the last one, keepRunningInTray.
  EXPECT_EQ(rejection(h.call("settings_update", {{"input", ojson::array({"ar", "light", "yyyy-MM-dd", 1, 20})}})),
            "invalid args `input` for command `settings_update`: invalid length 5, expected struct "
            "SettingsUpdateInput with 6 elements");
}

TEST(Settings, UsageCountersChangeOnlyThroughTheirOwnCommand) {
  Harness h;
  init_vault(h);
  // Marked as available by hand, so that a relabel would not be skipped for want of a tray when
  // the language flag is checked below.
  h.application().tray().available = true;
  Reply on = h.call("settings_set_usage_counters", {{"enabled", true}});
  ASSERT_TRUE(on.ok);
  EXPECT_EQ(on.value["usageCountersEnabled"], true);
  EXPECT_FALSE(h.application().tray().english);
  // An extra usageCountersEnabled in the update is ignored; the stored flag stays.
  Reply r = h.call("settings_update", settings_input({{"usageCountersEnabled", false}}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["usageCountersEnabled"], true);
  EXPECT_NE(rejection(h.call("settings_set_usage_counters", {{"enabled", "true"}})).find("invalid type"),
            std::string::npos);
}

// The day and the minutes are held in 8 and 32 bits: a stored value outside
// that range (a row the table's checks did not guard) is refused as unreadable,
// never cut to a setting the user did not choose; the row itself stays.
TEST(Settings, StoredValuesOutsideTheirMembersRangeAreRefusedNotCut) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(h.call("settings_update", settings_input()).ok);
  const ojson stored = h.call("settings_get").value;
  // Cutting would turn some of these into believable settings: 262 becomes day 6 in 8 bits, and
  // 4294967316 becomes 20 minutes in 32 bits. Others would become 0, and -1 would become the
  // largest value.
  const char* const out_of_range[] = {"week_starts_on = 256", "week_starts_on = 262", "week_starts_on = -1",
                                      "lock_timeout_minutes = 4294967296", "lock_timeout_minutes = 4294967316",
                                      "lock_timeout_minutes = -1"};
  for (const char* value : out_of_range) {
    SCOPED_TRACE(value);
    // The table's own checks would stop the update, so they are switched off in the same batch,
    // ahead of it.
    testing::run_sql(h, std::string("PRAGMA ignore_check_constraints = ON; UPDATE app_settings SET ") + value +
                            " WHERE id = 1;");
    EXPECT_EQ(error_code(h.call("settings_get")), "OPERATION_FAILED");
    // Puts back the values that settings_input stored, so each round starts from a readable row,
    // and the comparison shows that nothing else in it changed.
    testing::run_sql(h, "UPDATE app_settings SET week_starts_on = 1, lock_timeout_minutes = 20 WHERE id = 1;");
    EXPECT_EQ(h.call("settings_get").value, stored);
  }
}

TEST(Settings, TrayFollowsSavedSettingsAndRelabelsOnlyOnALanguageChange) {
  Harness h;
  init_vault(h);
  auto& tray = h.application().tray();
  tray.available = true;
  (void)h.shell().take_log();
  ASSERT_TRUE(h.call("settings_update", settings_input({{"language", "en"}, {"keepRunningInTray", true}})).ok);
  EXPECT_TRUE(tray.english);
  EXPECT_TRUE(tray.hide_to_tray);
  auto log = h.shell().take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["quit"], "Quit");
  // The language is the same as before, so only the tray flag follows: keepRunningInTray is false
  // again by default and hide_to_tray drops with it, without a new label.
  ASSERT_TRUE(h.call("settings_update", settings_input({{"language", "en"}})).ok);
  EXPECT_FALSE(tray.hide_to_tray);
  EXPECT_TRUE(h.shell().take_log().empty());
  ASSERT_TRUE(h.call("settings_update", settings_input({{"language", "ar"}})).ok);
  log = h.shell().take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["quit"], "إنهاء");
  // A failed relabel leaves the application without a tray.
  h.shell().fail_next("tray");
  // The update still succeeds, because the settings are saved whether or not the tray can be
  // relabelled; only the tray is given up.
  ASSERT_TRUE(h.call("settings_update", settings_input({{"language", "en"}})).ok);
  EXPECT_FALSE(tray.available);
}

TEST(Profile, ReadUpdateAndValidation) {
  Harness h;
  init_vault(h, testing::kPassword, "ar", "Mona Adel");
  // The values are stored as sent: the spaces around the name stay, an empty bar number stays
  // empty, and a null phone stays null.
  Reply r = h.call("profile_update", profile_input({{"fullName", "  Mona Adel  "}, {"barNumber", ""}, {"phone", nullptr}}));
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value, ojson::parse(R"({"fullName":"  Mona Adel  ","barNumber":"","phone":null,
    "officeAddress":"Cairo","defaultCurrency":"EGP"})"));
  EXPECT_EQ(h.call("profile_get").value, r.value);
  // Missing optional fields are read as null. This differs from the settings, where a missing
  // field rejects the whole call.
  ojson minimal = {{"profile", {{"fullName", "M"}, {"defaultCurrency", "EGP"}}}};
  EXPECT_EQ(h.call("profile_update", minimal).value,
            ojson::parse(R"({"fullName":"M","barNumber":null,"phone":null,"officeAddress":null,"defaultCurrency":"EGP"})"));
  // A name of nothing but spaces counts as empty, although spaces around a real name are kept. The
  // currency has to match exactly, so egp is refused too.
  for (const ojson& bad : {ojson{{"defaultCurrency", "USD"}}, ojson{{"defaultCurrency", "egp"}},
                           ojson{{"fullName", "  "}}, ojson{{"fullName", ""}}}) {
    EXPECT_EQ(error_code(h.call("profile_update", profile_input(bad))), "VALIDATION_FAILED") << bad.dump();
  }
  EXPECT_NE(rejection(h.call("profile_update", profile_input({{"barNumber", 5}}))).find("invalid type"),
            std::string::npos);
  EXPECT_EQ(rejection(h.call("profile_update", {{"profile", ojson::array({"M", nullptr, nullptr, "EGP"})}})),
            "invalid args `profile` for command `profile_update`: invalid length 4, expected struct "
            "LawyerProfileDto with 5 elements");
}

TEST(SettingsAndProfile, LockedVaultOrderOfFailures) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // Here the values are checked before the lock: the same command answers VALIDATION_FAILED for
  // day 7 and APP_LOCKED once the input is valid.
  EXPECT_EQ(error_code(h.call("settings_update", settings_input({{"weekStartsOn", 7}}))), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(h.call("settings_update", settings_input())), "APP_LOCKED");
  EXPECT_EQ(error_code(h.call("profile_update", profile_input({{"defaultCurrency", "USD"}}))), "VALIDATION_FAILED");
  EXPECT_EQ(error_code(h.call("profile_update", profile_input())), "APP_LOCKED");
  for (const char* cmd : {"settings_get", "profile_get"}) EXPECT_EQ(error_code(h.call(cmd)), "APP_LOCKED") << cmd;
  EXPECT_EQ(error_code(h.call("settings_set_usage_counters", {{"enabled", true}})), "APP_LOCKED");
  // The contact Email with a capital letter is itself invalid, yet the answer is APP_LOCKED, so
  // this command looks at the lock before its argument, the other way round from settings_update.
  EXPECT_EQ(error_code(h.call("settings_open_developer_contact", {{"contact", "Email"}})), "APP_LOCKED");
  EXPECT_TRUE(h.call("settings_tray_available").ok);
  // The gate: busy wins over locked; the tray flag answers anyway.
  auto guard = h.state().begin_operation();
  EXPECT_EQ(error_code(h.call("settings_get")), "OPERATION_BUSY");
  // The call gets an answer even though the gate is held. It is false because this test never
  // marks a tray as available.
  EXPECT_EQ(h.call("settings_tray_available").value, false);
}

TEST(DeveloperContact, OpensTheFiveTargetsAndNothingElse) {
  Harness h;
  init_vault(h);
  (void)h.shell().take_log();
  for (const char* kind : {"email", "phone", "whatsapp", "telegram", "linkedin"})
    EXPECT_TRUE(h.call("settings_open_developer_contact", {{"contact", kind}}).ok) << kind;
  auto log = h.shell().take_log();
  ASSERT_EQ(log.size(), 5u);
  // With a start position of 0, rfind can match only at the very beginning, so a result of 0 means
  // that the address starts with this text.
  EXPECT_EQ(log[0]["uri"].get<std::string>().rfind("mailto:", 0), 0u);
  EXPECT_EQ(log[1]["uri"].get<std::string>().rfind("tel:+", 0), 0u);
  EXPECT_EQ(log[2]["uri"].get<std::string>().rfind("https://wa.me/", 0), 0u);
  EXPECT_EQ(log[3]["uri"].get<std::string>().rfind("https://t.me/+", 0), 0u);
  EXPECT_EQ(log[4]["uri"].get<std::string>().rfind("https://www.linkedin.com/", 0), 0u);
  // The names are compared exactly: a capital letter or a trailing space is enough to be refused.
  for (const char* bad : {"Email", "", "facebook", "email "})
    EXPECT_EQ(error_code(h.call("settings_open_developer_contact", {{"contact", bad}})), "VALIDATION_FAILED") << bad;
  h.shell().fail_next("open");
  EXPECT_EQ(error_code(h.call("settings_open_developer_contact", {{"contact", "email"}})), "OPERATION_FAILED");
  // A null contact already fails at decoding, so the reply is no error object with a code.
  EXPECT_FALSE(h.call("settings_open_developer_contact", {{"contact", nullptr}}).value.is_object());
}

TEST(Settings, AMissingRowIsAFailure) {
  Harness h;
  init_vault(h);
  // A second connection, opened with the vault's data key, removes the row without the application
  // taking part.
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", testing::data_key_of(h.data_dir()));
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(conn->execute_batch("DELETE FROM lawyer_profile").ok());
  // A missing profile is reported as a failure and not replaced by an empty or default one.
  EXPECT_EQ(error_code(h.call("profile_get")), "OPERATION_FAILED");
}

}  // namespace
}  // namespace tavrilo
