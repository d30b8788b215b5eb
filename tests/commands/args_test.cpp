// Argument decoding as the page meets it: the exact rejection texts, both record
// forms, defaults, missing versus null, integer ranges.
#include "commands/args.h"

#include <gtest/gtest.h>

namespace tavrilo {
namespace {

// Decoding target for the record with a default. Its members are bound to field names in kInit.
struct Init {
  std::string password;
  std::string full_name;
  std::string language;
  // Starts at 0 and not at 15, so a 15 found after decoding can only have come from the default in
  // the layout.
  std::uint32_t lock_timeout_minutes = 0;
};

// The order of the fields is the order of the array form: ["p", "n", "ar", 15] fills them from
// left to right. The name given first is the one quoted in the rejection texts.
const RecordSpec<Init> kInit{"InitializeInput",
                             {field::text("password", &Init::password), field::text("fullName", &Init::full_name),
                              field::text("language", &Init::language),
                              field::with_default(field::u32("lockTimeoutMinutes", &Init::lock_timeout_minutes),
                                                  &Init::lock_timeout_minutes, std::uint32_t{15})}};

// A record without any default, with an integer narrower than the timeout's and a boolean.
struct Settings {
  std::string language;
  std::uint8_t week_starts_on = 0;
  bool keep = false;
};

// No field has a default here, so leaving one out is a rejection even though the struct's members
// have initial values.
const RecordSpec<Settings> kSettings{"SettingsUpdateInput",
                                     {field::text("language", &Settings::language),
                                      field::u8("weekStartsOn", &Settings::week_starts_on),
                                      field::boolean("keepRunningInTray", &Settings::keep)}};

// The second member can be empty, which lets the tests tell an absent value from an empty string.
struct Profile {
  std::string full_name;
  std::optional<std::string> bar_number;
};

// The optional field may be left out of the object form, but it still counts as an element of the
// array form.
const RecordSpec<Profile> kProfile{
    "LawyerProfileDto",
    {field::text("fullName", &Profile::full_name), field::optional_text("barNumber", &Profile::bar_number)}};

// Sets only the command and its arguments; the test of the bytes payload switches that flag on
// itself.
Call call_of(const std::string& cmd, const ojson& args) {
  Call c;
  c.cmd = cmd;
  c.args = args;
  return c;
}

// Decodes one record and gives the rejection text, or an empty string when decoding succeeded, so
// that acceptance and refusal can be checked by the same comparison.
template <class R>
std::string reject_text(const RecordSpec<R>& layout, const ojson& args, const std::string& key = "input") {
  Call c = call_of("cmd_x", args);
  Args a(c);
  auto r = a.record(key, layout);
  if (!a.failed()) return "";
  return a.rejection().value.get<std::string>();
}

// Whole texts are compared, so a change of wording, quoting or order of checks in the decoder
// shows up here.
TEST(ArgumentDecoding, RejectionTexts) {
  // The cases go inwards: argument missing, argument not a record, field missing, field of a wrong
  // type, then number ranges and array lengths. An integer that does not fit is an "invalid
  // value", as -1 or 4294967296, one more than a u32 can hold; 1.5 is an "invalid type" because it
  // is no integer at all.
  struct Case {
    ojson args;
    std::string expected;
  } cases[] = {
      {ojson::object(), "invalid args `input` for command `cmd_x`: command cmd_x missing required key input"},
      {{{"input", nullptr}}, "invalid args `input` for command `cmd_x`: invalid type: null, expected struct "
                             "InitializeInput"},
      {{{"input", "x"}}, "invalid args `input` for command `cmd_x`: invalid type: string \"x\", expected struct "
                         "InitializeInput"},
      {{{"input", 3}}, "invalid args `input` for command `cmd_x`: invalid type: integer `3`, expected struct "
                       "InitializeInput"},
      {{{"input", {{"password", "p"}, {"fullName", "n"}}}},
       "invalid args `input` for command `cmd_x`: missing field `language`"},
      {{{"input", {{"password", 5}, {"fullName", "n"}, {"language", "ar"}}}},
       "invalid args `input` for command `cmd_x`: invalid type: integer `5`, expected a string"},
      {{{"input", {{"password", "p"}, {"fullName", "n"}, {"language", "ar"}, {"lockTimeoutMinutes", nullptr}}}},
       "invalid args `input` for command `cmd_x`: invalid type: null, expected u32"},
      {{{"input", {{"password", "p"}, {"fullName", "n"}, {"language", "ar"}, {"lockTimeoutMinutes", -1}}}},
       "invalid args `input` for command `cmd_x`: invalid value: integer `-1`, expected u32"},
      {{{"input", {{"password", "p"}, {"fullName", "n"}, {"language", "ar"}, {"lockTimeoutMinutes", 1.5}}}},
       "invalid args `input` for command `cmd_x`: invalid type: floating point `1.5`, expected u32"},
      {{{"input", {{"password", "p"}, {"fullName", "n"}, {"language", "ar"}, {"lockTimeoutMinutes", 4294967296}}}},
       "invalid args `input` for command `cmd_x`: invalid value: integer `4294967296`, expected u32"},
      {{{"input", ojson::array({"p", "n"})}},
       "invalid args `input` for command `cmd_x`: invalid length 2, expected struct InitializeInput with 4 elements"},
      {{{"input", ojson::array({"p", "n", "ar", 15, "extra"})}},
       "invalid args `input` for command `cmd_x`: invalid length 5, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(reject_text(kInit, c.args), c.expected) << c.args.dump();
}

// The object and the array must decode to the same record when the timeout is left out of both.
TEST(ArgumentDecoding, ObjectAndArrayFormsWithDefaults) {
  // The object carries a field the layout does not know, with an array as its value, and must
  // still be accepted. The small function called on the spot only builds that array.
  for (const ojson& input : {ojson{{"password", "p"}, {"fullName", "n"}, {"language", "ar"}, {"unknown", [] {
                                      return ojson::array({1, 2});
                                    }()}},
                             ojson::array({"p", "n", "ar"})}) {
    // The argument "extra" is not asked for by anyone and must not cause a rejection either.
    Call c = call_of("app_initialize", {{"input", input}, {"extra", 1}});
    Args a(c);
    auto r = a.record("input", kInit);
    ASSERT_FALSE(a.failed()) << input.dump();
    EXPECT_EQ(r->password, "p");
    EXPECT_EQ(r->full_name, "n");
    EXPECT_EQ(r->lock_timeout_minutes, 15u);
  }
  Call c = call_of("app_initialize", {{"input", ojson::array({"p", "n", "en", 30})}});
  Args a(c);
  // A fourth element takes the place of the default.
  EXPECT_EQ(a.record("input", kInit)->lock_timeout_minutes, 30u);
}

TEST(ArgumentDecoding, IntegerWidthsAndBooleans) {
  // Takes JSON values instead of typed ones, so that a wrong type can be passed as easily as a
  // wrong number.
  auto settings = [](ojson week, ojson keep) { return ojson{{"input", {{"language", "ar"}, {"weekStartsOn", week},
                                                                      {"keepRunningInTray", keep}}}}; };
  EXPECT_EQ(reject_text(kSettings, settings(7, true)), "");  // range is the command's business
  // 300 is above 255, the largest u8. It is refused and not cut down to its low byte, which would
  // be 44.
  EXPECT_EQ(reject_text(kSettings, settings(300, true)),
            "invalid args `input` for command `cmd_x`: invalid value: integer `300`, expected u8");
  EXPECT_EQ(reject_text(kSettings, settings(-1, true)),
            "invalid args `input` for command `cmd_x`: invalid value: integer `-1`, expected u8");
  // Numbers do not stand for booleans: 1 is not read as true.
  EXPECT_EQ(reject_text(kSettings, settings(1, 1)),
            "invalid args `input` for command `cmd_x`: invalid type: integer `1`, expected a boolean");
  // The member starts as false, but that does not stand in for a field the caller left out.
  EXPECT_EQ(reject_text(kSettings, {{"input", {{"language", "ar"}, {"weekStartsOn", 1}}}}),
            "invalid args `input` for command `cmd_x`: missing field `keepRunningInTray`");

  Call c = call_of("settings_set_usage_counters", {{"enabled", "true"}});
  Args a(c);
  // A single argument outside any record. The result is ignored because the failure is kept in the
  // Args object, and the string "true" is not converted.
  a.boolean("enabled");
  ASSERT_TRUE(a.failed());
  EXPECT_EQ(a.rejection().value, "invalid args `enabled` for command `settings_set_usage_counters`: invalid type: "
                                 "string \"true\", expected a boolean");
}

TEST(ArgumentDecoding, OptionalFieldsAndArguments) {
  Call c = call_of("profile_update", {{"profile", {{"fullName", "x"}}}});
  Args a(c);
  auto p = a.record("profile", kProfile);
  ASSERT_FALSE(a.failed());
  // Left out of the object form, the optional field simply stays empty.
  EXPECT_FALSE(p->bar_number.has_value());
  // Optional covers absence only: a value that is there must still have the right type.
  EXPECT_EQ(reject_text(kProfile, {{"profile", {{"fullName", "x"}, {"barNumber", 12}}}}, "profile"),
            "invalid args `profile` for command `cmd_x`: invalid type: integer `12`, expected a string");
  // Arrays need every field, optional ones as null.
  EXPECT_EQ(reject_text(kProfile, {{"profile", ojson::array({"x"})}}, "profile"),
            "invalid args `profile` for command `cmd_x`: invalid length 1, expected struct LawyerProfileDto with 2 "
            "elements");

  // An optional argument is absent when missing or null; a required one given null is an invalid type.
  Call e = call_of("export_create", {{"caseId", nullptr}});
  Args ea(e);
  auto case_id = ea.optional_text("caseId");
  ASSERT_FALSE(ea.failed());
  // There are two levels: the outer value says that the argument was decoded, the inner one
  // whether the caller gave a text. Null leaves the inner one empty without being a failure.
  EXPECT_FALSE(case_id->has_value());
  Call n = call_of("settings_open_developer_contact", {{"contact", nullptr}});
  Args na(n);
  na.text("contact");
  // The same null as above, read as a required text. The text speaks of a wrong type and not of a
  // missing key, since the key is there.
  EXPECT_EQ(na.rejection().value, "invalid args `contact` for command `settings_open_developer_contact`: invalid "
                                  "type: null, expected a string");
}

// Two rules of the argument reader: a bytes payload has a rejection text of its own, and the first
// failure is the one reported.
TEST(ArgumentDecoding, BytesPayloadAndFirstFailureWins) {
  Call c = call_of("app_unlock", ojson::object());
  // The argument object is empty as well, so without this flag the text would be the one for a
  // missing key.
  c.bytes_payload = true;
  Args a(c);
  a.text("password");
  EXPECT_EQ(a.rejection().value, "invalid args `password` for command `app_unlock`: command app_unlock expected a "
                                 "value for key password but the IPC call used a bytes payload");
  Call two = call_of("app_change_password", {{"newPassword", 1}});
  Args b(two);
  b.text("currentPassword");
  // This one fails too, because 1 is not a string, but the rejection must still name
  // currentPassword, which was read first.
  b.text("newPassword");
  EXPECT_EQ(b.rejection().value, "invalid args `currentPassword` for command `app_change_password`: command "
                                 "app_change_password missing required key currentPassword");
}

}  // namespace
}  // namespace tavrilo
