// The page's generated contract file against what the back end describes, and
// the description against what the commands really answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/args.h"
#include "commands/registry.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"
#include "tools/contract_description.h"

namespace tavrilo {
namespace {

using ojson = nlohmann::ordered_json;

// Runs a shell command line; its exit code, its standard output and error in `out`.
int run_capturing(const std::string& line, std::string& out) {
  // The redirect is appended to the caller's line, so it binds to the last command in it. The text
  // goes through a shell, so callers must quote their paths themselves.
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  // No real exit code is negative, so -1 can't be mistaken for one a program returned; a child
  // ended by a signal gives the same -1 below.
  if (p == nullptr) return -1;
  out.clear();
  // The loop ends when fread returns 0 at the end of the pipe. Draining it before pclose matters:
  // a child with more output than the pipe holds would otherwise block and never exit.
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose waits for the child and returns a wait status, not an exit code, so the code has to be
  // unpacked with the W macros.
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps a path in single quotes so the shell takes spaces and dollar signs literally. This holds
// for paths that contain no single quote themselves.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The generator's check of the checked-in file against the description in `described`.
int check_page_file(const std::filesystem::path& described, std::string& out) {
  // The result is the script's own exit code, which the tests below read as 0 for a match and 1
  // for a difference. It needs node on the search path.
  return run_capturing("node " + quoted(testing::source_file("ui/scripts/contract.mjs")) + " --check " +
                           quoted(described),
                       out);
}

// Ties three things together in two steps: the runner binary's output must equal the description
// linked into this test, and the checked-in page file must agree with that output. Either step
// alone would let a stale binary or a stale page file through.
TEST(PageContractFile, IsWhatTheCommandRunnerDescribes) {
  testing::TempDir dir;
  const auto described = dir.path() / "describe.json";
  std::string out;
  // An assertion rather than an expectation, since both checks below read the file this command
  // writes.
  ASSERT_EQ(run_capturing(std::string(QX_COMMANDS_PATH) + " --describe > " + quoted(described), out), 0) << out;
  // Compared as text, so a difference in key order or spacing counts too, not just a difference in
  // content.
  EXPECT_EQ(testing::slurp(described), tools::describe_contract());
  EXPECT_EQ(check_page_file(described, out), 0)
      << out << "\nRegenerate ui/src/lib/commands/contract.generated.ts after changing a record's description.";
}

// The check is no formality: a description that moved on fails it, whichever part moved.
TEST(PageContractFile, CheckFailsOnAChangedDescription) {
  // A label for the failure message and an edit made in place. The edits capture nothing, so a
  // plain function pointer can hold them.
  struct Change {
    const char* what;
    void (*apply)(ojson&);
  };
  // Each row must really alter the description. An edit that finds nothing to change leaves the
  // check passing with 0, and the test then fails on that row, which shows that the row needs to
  // follow the contract.
  const Change changes[] = {
      {"a value dropped from a list", [](ojson& d) { d["valueLists"]["PaymentMethod"].erase(0); }},
      {"a field renamed", [](ojson& d) { d["answers"][0]["fields"][0]["key"] = "identifier"; }},
      {"an input field made required",
       [](ojson& d) {
         // Only fields that may be left out are flipped, so the first input has to keep at least
         // one such field for this row to count as a change.
         for (auto& f : d["inputs"][0]["fields"])
           if (f["mayBeLeftOut"] == true) f["mayBeLeftOut"] = false;
       }},
      {"a command added",
       [](ojson& d) {
         // The nested braces become a JSON object because each inner list is a pair that starts
         // with a string; the argument is built the same way.
         d["commands"].push_back({{"name", "new_command"}, {"route", "sync"}, {"arg", {{"kind", "none"}}}});
       }},
      {"an argument key renamed",
       [](ojson& d) {
         // Commands are looked up by name, not by position, so reordering the table does not make
         // the row edit a different command.
         for (auto& c : d["commands"])
           if (c["name"] == "client_get") c["arg"]["key"] = "clientId";
       }},
      {"an argument's record changed",
       [](ojson& d) {
         // Only the record's name differs here; the argument's kind and key stay the same, so the
         // check has to compare the name as well.
         for (auto& c : d["commands"])
           if (c["name"] == "case_create") c["arg"]["record"] = "CaseUpdateInput";
       }},
      {"a tagged record's variant renamed",
       [](ojson& d) {
         // The first variant is the one tagged "client", as the test of tagged records below pins
         // down. Its fields are left alone.
         for (auto& r : d["inputs"])
           if (r["name"] == "DeletionTarget") r["variants"][0]["tagValue"] = "person";
       }},
      {"a key a command reads itself renamed",
       [](ojson& d) {
         // ExportArgs is the record of a "decoded" argument, whose keys are listed among the
         // inputs and not in the command's own entry, so this edit reaches a part the command rows
         // do not.
         for (auto& r : d["inputs"])
           if (r["name"] == "ExportArgs") r["fields"][1]["key"] = "when";
       }},
      {"an argument's kind changed",
       [](ojson& d) {
         // The key is untouched, so this row passes only if the check looks at the kind.
         for (auto& c : d["commands"])
           if (c["name"] == "settings_set_usage_counters") c["arg"]["kind"] = "text";
       }},
  };
  testing::TempDir dir;
  const auto described = dir.path() / "describe.json";
  // The same file is overwritten on each turn, so a row leaves nothing behind for the next one.
  for (const auto& change : changes) {
    // Parsed afresh for each row. If the edits piled up in one object, a later row would fail the
    // check because of an earlier edit and prove nothing itself.
    ojson d = ojson::parse(tools::describe_contract());
    change.apply(d);
    testing::put(described, d.dump());
    std::string out;
    // Exactly 1 is expected, not just any failure. A shell that can't find node exits with 127 and
    // a killed child gives -1, and neither may pass for a difference that was found.
    EXPECT_EQ(check_page_file(described, out), 1) << change.what << ": " << out;
  }
}

// A record of every kind a layout describes.
struct ProbeInner {
  std::string name;
};
// Each member has one entry in probe_layout and one row in the expected table further down, in the
// same order. A new member has to be added in all three places.
struct ProbeRecord {
  std::string title;
  std::optional<std::string> note;
  std::uint32_t minutes = 0;
  // Goes through the general optional builder with an explicit decoder, unlike note and method,
  // which have a builder of their own.
  std::optional<std::int64_t> year;
  // A plain bool, yet the page may leave it out: the layout wraps it with a default, so a missing
  // key needs no optional here.
  bool archived = false;
  std::vector<std::string> tags;
  std::optional<std::string> method;
  SecretString password;
  std::vector<ProbeInner> items;
  std::optional<ProbeInner> next;
};
constexpr std::string_view kProbeValues[] = {"ONE", "TWO"};
// The description test compares the address of this object, so the layout has to refer to this
// very list and not to an equal one.
constexpr ValueList kProbeList{"ProbeValue", kProbeValues};

// The function is used in two ways by probe_layout: called for the list of items, and passed
// uncalled for the optional record.
const RecordLayout<ProbeInner>& probe_inner_layout() {
  // A function-local static is built on first use and lives until the program ends, so the
  // returned reference stays valid for the layouts that refer to it.
  static const RecordLayout<ProbeInner> layout{"ProbeInner", {field::text("name", &ProbeInner::name)}};
  return layout;
}
const RecordLayout<ProbeRecord>& probe_layout() {
  // The order of these entries is the order of the described fields, and also the order in which
  // the expected table is read.
  static const RecordLayout<ProbeRecord> layout{
      "ProbeRecord",
      {
          field::text("title", &ProbeRecord::title),
          field::optional_text("note", &ProbeRecord::note),
          field::u32("minutes", &ProbeRecord::minutes),
          field::optional<ProbeRecord, std::int64_t>("year", &ProbeRecord::year, decode::i64),
          field::with_default(field::boolean("archived", &ProbeRecord::archived), &ProbeRecord::archived, false),
          field::text_list("tags", &ProbeRecord::tags),
          field::one_of(field::optional_text("method", &ProbeRecord::method), kProbeList),
          field::secret("password", &ProbeRecord::password),
          field::record_list("items", &ProbeRecord::items, probe_inner_layout()),
          field::optional_record("next", &ProbeRecord::next, probe_inner_layout),
      }};
  return layout;
}

// Describes the probe layout twice into one list and compares the result field by field.
// ProbeInner is reached through both items and next, and yet has to appear once.
TEST(ContractDescription, ALayoutTellsEachFieldsKindAndMarks) {
  std::vector<RecordDescription> out;
  describe_record(probe_layout(), out);
  describe_record(probe_layout(), out);  // a record already described is not repeated
  // Two records remain from two calls and two uses of ProbeInner. The outer record comes first,
  // then the one nested in it.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "ProbeRecord");
  EXPECT_EQ(out[1].name, "ProbeInner");
  // An empty record name means that the field holds no nested record.
  struct Expected {
    std::string_view key;
    FieldKind kind;
    bool may_be_left_out;
    bool secret;
    bool listed;
    std::string_view record;
  };
  // Kind and marks are independent: archived is a plain Boolean that may be left out, password is
  // plain Text marked secret, and method keeps the kind OptionalText although its values are
  // listed.
  const Expected expected[] = {
      {"title", FieldKind::Text, false, false, false, ""},
      {"note", FieldKind::OptionalText, true, false, false, ""},
      {"minutes", FieldKind::Integer, false, false, false, ""},
      {"year", FieldKind::OptionalInteger, true, false, false, ""},
      {"archived", FieldKind::Boolean, true, false, false, ""},
      {"tags", FieldKind::TextList, false, false, false, ""},
      {"method", FieldKind::OptionalText, true, false, true, ""},
      {"password", FieldKind::Text, false, true, false, ""},
      {"items", FieldKind::RecordList, false, false, false, "ProbeInner"},
      {"next", FieldKind::OptionalRecord, true, false, false, "ProbeInner"},
  };
  // Asserted before the loop, because the loop indexes both sequences with the same counter.
  ASSERT_EQ(out[0].fields.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& f = out[0].fields[i];
    const auto& e = expected[i];
    EXPECT_EQ(f.key, e.key);
    // Compared by name so that a failure prints readable kinds instead of bare enum numbers.
    EXPECT_EQ(field_kind_name(f.kind), field_kind_name(e.kind)) << e.key;
    EXPECT_EQ(f.may_be_left_out, e.may_be_left_out) << e.key;
    EXPECT_EQ(f.secret, e.secret) << e.key;
    // Identity is compared, not content: the field must point at kProbeList itself, and the fields
    // that are not listed must not.
    EXPECT_EQ(f.values == &kProbeList, e.listed) << e.key;
    EXPECT_EQ(f.record, e.record) << e.key;
  }
}

// The marks change no decoding: a text outside the list still decodes (its
// command's validation answers it), and the optional nested record reads null,
// a missing key and a bad element as a hand-written decoder would.
TEST(ContractDescription, TheMarksLeaveDecodingAsItWas) {
  // The result is a variant holding either the record or a DecodeFailure, so each case asserts
  // which one it got before taking it out.
  auto decoded = [](const char* text) { return decode_record(probe_layout(), ajson::parse(text)); };
  // The members of an object without its braces, holding just the fields that must be present.
  // Each case closes it with one more key, so that key alone explains the outcome.
  const char* base = R"("title":"t","minutes":1,"tags":[],"password":"p","items":[{"name":"a"}])";
  // THREE is not among ONE and TWO, and it comes through unchanged.
  auto ok = decoded((std::string("{") + base + R"(,"method":"THREE"})").c_str());
  ASSERT_TRUE(std::holds_alternative<ProbeRecord>(ok));
  EXPECT_EQ(std::get<ProbeRecord>(ok).method, "THREE");
  EXPECT_FALSE(std::get<ProbeRecord>(ok).next.has_value());
  auto null_next = decoded((std::string("{") + base + R"(,"next":null})").c_str());
  ASSERT_TRUE(std::holds_alternative<ProbeRecord>(null_next));
  EXPECT_FALSE(std::get<ProbeRecord>(null_next).next.has_value());
  // A record may also be given as an array, whose elements fill the fields in layout order: ["b"]
  // sets name, the first and only field of ProbeInner.
  auto next = decoded((std::string("{") + base + R"(,"next":["b"]})").c_str());
  ASSERT_TRUE(std::holds_alternative<ProbeRecord>(next));
  EXPECT_EQ(std::get<ProbeRecord>(next).next->name, "b");
  // The failure inside the nested record surfaces as the failure of the whole decoding, with the
  // reason for the inner value.
  auto bad = decoded((std::string("{") + base + R"(,"next":{"name":5}})").c_str());
  ASSERT_TRUE(std::holds_alternative<DecodeFailure>(bad));
  EXPECT_EQ(std::get<DecodeFailure>(bad).reason, "invalid type: integer `5`, expected a string");
}

// Both sides are collected as lists of names and compared whole, so a missing, extra, repeated or
// moved command fails alike.
TEST(ContractDescription, NamesEveryCommandOfTheTableInItsOrder) {
  const ojson d = ojson::parse(tools::describe_contract());
  std::vector<std::string> described;
  for (const auto& c : d["commands"]) described.push_back(c["name"].get<std::string>());
  std::vector<std::string> table;
  for (const Command& c : commands::command_table()) table.emplace_back(c.name);
  EXPECT_EQ(described, table);
  EXPECT_EQ(d["commands"][0]["route"], "sync");
}

// Each row's described argument is the one its frame decodes: a call without
// the described key, or with a number under it, is rejected naming that key; a
// record argument names its layout's record, one of the described inputs, and
// so does a set of keys a command reads itself and a custom value whose
// decoder describes its shape.
TEST(ContractDescription, EachCommandsArgumentIsTheOneItsFrameDecodes) {
  const ojson d = ojson::parse(tools::describe_contract());
  std::set<std::string> inputs;
  for (const auto& r : d["inputs"]) inputs.insert(r["name"].get<std::string>());
  // Collects the kinds met in the loop. The comparison after it shows that each known kind was
  // really exercised, and it fails when a new kind appears that this test does not handle.
  std::set<std::string> kinds;
  testing::Harness h;
  for (const auto& c : d["commands"]) {
    const std::string name = c["name"];
    const ojson& arg = c["arg"];
    const std::string kind = arg["kind"];
    kinds.insert(kind);
    SCOPED_TRACE(name);
    // The remaining kinds have no single key: "none" takes nothing, and "decoded" reads several
    // keys, which the next test covers.
    const bool keyed = kind == "text" || kind == "flag" || kind == "secret" || kind == "record" || kind == "custom";
    EXPECT_EQ(arg.contains("key"), keyed);
    // Among the custom arguments only the one of deletion_preview describes its shape, hence the
    // exception by name.
    EXPECT_EQ(arg.contains("record"), kind == "record" || kind == "decoded" || name == "deletion_preview");
    if (arg.contains("record")) {
      EXPECT_TRUE(inputs.contains(arg["record"].get<std::string>()));
    }
    if (!keyed) continue;
    const std::string key = arg["key"];
    // For client_get this gives "invalid args `id` for command `client_get`". The closing backtick
    // keeps a longer command name from matching; the reason that follows is left open.
    const std::string named = "invalid args `" + key + "` for command `" + name + "`";
    // The number 7 is the wrong type for all five keyed kinds, so one bad value serves for them
    // all.
    for (const ojson& args : {ojson::object(), ojson{{key, 7}}}) {
      // No vault is initialised in this test, so the expected text has to come from decoding the
      // arguments and not from the command's own work.
      Reply r = h.call(name, args);
      ASSERT_FALSE(r.ok) << args.dump();
      // A rejected argument is answered with a plain string, while a command's own error is an
      // object, so the type alone tells the two apart.
      ASSERT_TRUE(r.value.is_string()) << r.value.dump();
      EXPECT_TRUE(r.value.get<std::string>().starts_with(named)) << r.value.get<std::string>();
    }
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"none", "text", "flag", "secret", "record", "custom", "decoded"}));
  // Returns a copy of the argument, or null for an unknown command, which then fails the
  // comparisons below.
  auto arg_of = [&](std::string_view command) {
    for (const auto& c : d["commands"])
      if (c["name"] == command) return c["arg"];
    return ojson();
  };
  // Objects of ordered_json are equal only with the same keys in the same order, so these lines
  // also pin the order kind, key, record and exclude extra keys.
  EXPECT_EQ(arg_of("client_get"), (ojson{{"kind", "text"}, {"key", "id"}}));
  EXPECT_EQ(arg_of("app_unlock"), (ojson{{"kind", "secret"}, {"key", "password"}}));
  EXPECT_EQ(arg_of("case_create"), (ojson{{"kind", "record"}, {"key", "input"}, {"record", "CaseCreateInput"}}));
  // The profile is decoded as the struct it is answered with, under the page's own name for its input.
  EXPECT_EQ(arg_of("profile_update"), (ojson{{"kind", "record"}, {"key", "profile"}, {"record", "LawyerProfileInput"}}));
  EXPECT_EQ(arg_of("app_get_status"), (ojson{{"kind", "none"}}));
  EXPECT_EQ(arg_of("export_create"), (ojson{{"kind", "decoded"}, {"record", "ExportArgs"}}));
  EXPECT_EQ(arg_of("deletion_preview"), (ojson{{"kind", "custom"}, {"key", "target"}, {"record", "DeletionTarget"}}));
  EXPECT_TRUE(inputs.contains(arg_of("hearing_create")["record"].get<std::string>()));
}

// A command that reads several keys itself reads each described one, in the
// described order: with the keys before it well formed, a number under the key,
// or (unless the page may leave it out) no key at all, is rejected naming it.
TEST(ContractDescription, EachKeyACommandReadsItselfIsTheOneDescribed) {
  const ojson d = ojson::parse(tools::describe_contract());
  // An unknown name gives null. The assertion on "fields" below catches that, as it would a tagged
  // record, which has variants instead.
  auto record_of = [&](const std::string& name) {
    for (const auto& r : d["inputs"])
      if (r["name"] == name) return r;
    return ojson();
  };
  testing::Harness h;
  std::set<std::string> checked;
  for (const auto& c : d["commands"]) {
    if (c["arg"]["kind"] != "decoded") continue;
    const std::string name = c["name"];
    SCOPED_TRACE(name);
    const ojson record = record_of(c["arg"]["record"]);
    ASSERT_TRUE(record.contains("fields")) << record.dump();
    // Grows by one accepted key per turn. With described keys a and b, the calls are {a: 7} and
    // {}, then {a: "x", b: 7} and {a: "x"}. The command reads in order and stops at the first bad
    // key, so the key it names shows which one it read at that point.
    ojson well_formed = ojson::object();
    for (const auto& f : record["fields"]) {
      const std::string key = f["key"];
      const std::string named = "invalid args `" + key + "` for command `" + name + "`";
      std::vector<ojson> rejected;
      ojson with_number = well_formed;
      with_number[key] = 7;
      rejected.push_back(with_number);
      // At this point well_formed holds only the keys before this one, so passing it as it is
      // means leaving the current key out.
      if (!f["mayBeLeftOut"].get<bool>()) rejected.push_back(well_formed);
      for (const ojson& args : rejected) {
        Reply r = h.call(name, args);
        ASSERT_FALSE(r.ok) << args.dump();
        ASSERT_TRUE(r.value.is_string()) << r.value.dump();
        EXPECT_TRUE(r.value.get<std::string>().starts_with(named)) << r.value.get<std::string>();
      }
      // A text stands for every kind these commands read but a nested record, which may be left out.
      if (f["kind"] == "text" || f["kind"] == "optionalText") well_formed[key] = "x";
    }
    checked.insert(name);
  }
  // Guards against a loop that checked nothing, and makes a new command of this kind show up here.
  EXPECT_EQ(checked, (std::set<std::string>{"app_recover_access", "app_change_password", "backup_prepare_restore",
                                            "export_create"}));
}

// A tagged record is told as its variants, each by the text under its tag and
// its own fields, and the page's union is made from them.
TEST(ContractDescription, ATaggedRecordIsToldByItsVariants) {
  const ojson d = ojson::parse(tools::describe_contract());
  auto input = [&](std::string_view name) {
    for (const auto& r : d["inputs"])
      if (r["name"] == name) return r;
    return ojson();
  };
  const ojson target = input("DeletionTarget");
  EXPECT_EQ(target["tag"], "kind");
  // Fields belong to the variants, so a tagged record has none at its own level.
  EXPECT_FALSE(target.contains("fields"));
  std::vector<std::string> kinds;
  for (const auto& v : target["variants"]) {
    kinds.push_back(v["tagValue"]);
    // "client" and "case" each carry one field, while "all" needs nothing beyond its tag.
    EXPECT_EQ(v["fields"].size(), v["tagValue"] == "all" ? 0u : 1u) << v.dump();
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"client", "case", "all"}));
  // The decoder's own list of kinds is the described one.
  testing::Harness h;
  // A made-up kind makes the decoder list the ones it accepts. That text comes from decoding, so
  // it ties the real decoder to the described variants, in the same order.
  Reply r = h.call("deletion_preview", {{"target", {{"kind", "nothing"}}}});
  ASSERT_TRUE(r.value.is_string());
  EXPECT_TRUE(r.value.get<std::string>().ends_with("unknown variant `nothing`, expected one of `client`, `case`, `all`"))
      << r.value.dump();
  const ojson credential = input("RestoreCredentialInput");
  ASSERT_EQ(credential["variants"].size(), 2u);
  EXPECT_EQ(credential["variants"][0]["tagValue"], "password");
  EXPECT_EQ(credential["variants"][0]["fields"].size(), 1u);
  // Holds for both variants: whichever way a backup is opened, what the page sends for it is
  // marked secret.
  for (const auto& v : credential["variants"])
    for (const auto& f : v["fields"]) EXPECT_TRUE(f["secret"].get<bool>()) << f.dump();
}

// The records found nested in an answer, each whole as described.
using Held = std::set<std::string>;

// Whether `value` is what the described field may hold.
bool holds_kind(const ojson& value, const ojson& field, const ojson& d, Held* held = nullptr);

// A nested record: exactly the keys its description names, in their order, each of its kind.
bool holds_record(const ojson& value, const std::string& name, const ojson& d, Held* held) {
  if (!value.is_object()) return false;
  for (const auto& a : d["answers"]) {
    if (a["name"] != name) continue;
    // Checked first so that the value and the description can be walked in step without running
    // past the end of the value.
    if (value.size() != a["fields"].size()) return false;
    // An ordered_json object iterates in the order its keys were written, which makes the
    // comparison below one of order as well as of names.
    auto it = value.begin();
    for (const auto& f : a["fields"]) {
      if (it.key() != f["key"].get<std::string>() || !holds_kind(it.value(), f, d, held)) return false;
      ++it;
    }
    // Noted only after all fields have passed, so a record that fails halfway does not count as
    // seen.
    if (held != nullptr) held->insert(name);
    return true;
  }
  // A name that no described answer has is a failure, not something to skip.
  return false;
}

// Calls holds_record for nested kinds, and that calls back here for each field, so a value is
// checked to its full depth. The set is passed along unchanged and may be null.
bool holds_kind(const ojson& value, const ojson& field, const ojson& d, Held* held) {
  const ojson& lists = d["valueLists"];
  const std::string kind = field["kind"];
  // The "optional" prefix of the kind's name alone decides whether null is allowed; for other
  // kinds null is turned down before any look at the type.
  const bool may_be_null = kind.starts_with("optional");
  if (value.is_null()) return may_be_null;
  // Text without a "values" entry may be anything; with one it has to be in the named list.
  auto listed = [&](const ojson& text) {
    if (!text.is_string()) return false;
    if (!field.contains("values")) return true;
    const auto& list = lists[field["values"].get<std::string>()];
    return std::find(list.begin(), list.end(), text) != list.end();
  };
  if (kind == "text" || kind == "optionalText") return listed(value);
  // A number such as 3.0 is stored as floating point and does not pass as an integer.
  if (kind == "integer" || kind == "optionalInteger") return value.is_number_integer();
  if (kind == "boolean") return value.is_boolean();
  // Each element obeys the field's value list too. An empty array passes, as do an empty map and
  // an empty record list below.
  if (kind == "textList") return value.is_array() && std::all_of(value.begin(), value.end(), listed);
  if (kind == "integerMap")
    return value.is_object() &&
           std::all_of(value.begin(), value.end(), [](const ojson& v) { return v.is_number_integer(); });
  if (kind == "record" || kind == "optionalRecord") return holds_record(value, field["record"], d, held);
  if (kind == "recordList")
    return value.is_array() && std::all_of(value.begin(), value.end(),
                                           [&](const ojson& v) { return holds_record(v, field["record"], d, held); });
  // An unknown kind fails, so a new one has to be given a rule here before answers may use it.
  return false;
}

// Every stored record the commands answer with, made through the commands with
// every optional field filled and then read back: each answer has exactly the
// described keys, in their order, and values of their kinds.
TEST(ContractDescription, AnswersHoldTheDescribedFieldsAndKinds) {
  testing::Harness h;
  testing::init_vault(h);
  // The phone number is what the search further down looks for, so the two have to stay the same.
  const std::string client = testing::make_client(h, "C-1", "Client One", {{"primaryPhone", "0100"}});
  const std::string case_id = testing::make_case(h, "K-1", {client}, {{"courtName", "Court"}});
  auto ok = [&](const std::string& cmd, const ojson& args) {
    Reply r = h.call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << ": " << r.value.dump();
    return r.value;
  };
  // One record of each sort is created from here on, because the lists read later must have
  // exactly one element.
  ok("hearing_create", {{"input", {{"caseId", case_id}, {"hearingDate", "2030-01-02"}, {"hearingTime", "09:30"}}}});
  ok("task_create", {{"input", {{"caseId", case_id}, {"title", "File"}, {"dueDate", "2030-01-03"}}}});
  ok("payment_save", {{"input",
                       {{"caseId", case_id},
                        {"payerClientId", client},
                        {"amountMinor", 500},
                        {"paymentDate", "2030-01-04"},
                        {"paymentMethod", "CHEQUE"}}}});
  ok("expense_save", {{"input",
                       {{"caseId", case_id},
                        {"amountMinor", 200},
                        {"expenseDate", "2030-01-05"},
                        {"expenseType", "TRANSPORT"}}}});
  const ojson poa = ok("power_of_attorney_create", {{"input",
                                                     {{"internalSequence", "P-1"},
                                                      {"clientIds", {client}},
                                                      {"lawyers", {{{"fullName", "Lawyer One"}}}}}}});
  const ojson backup = ok("backup_create", {{"stamp", "2030-01-06-10-00-00"}});
  ASSERT_TRUE(backup.is_string());
  // The backup command answers with a file name; the full path is needed later as the choice made
  // in the restore dialogs.
  const auto archive = h.data_dir() / "Backups" / backup.get<std::string>();
  testing::TempDir picked;
  testing::put(picked.path() / "a.pdf", "pdf");
  // Queues an answer for the next dialog, so it has to run right before the command that opens
  // one.
  auto chosen = [&](const std::filesystem::path& p) { h.shell().queue_dialog(testing::chosen(p)); };

  // One row calls one command and names the record its answer must be.
  struct Read {
    const char* record;
    const char* cmd;
    ojson args;
    // What the call needs first (a dialog's answer, an earlier step), giving its arguments.
    std::function<ojson()> arrange = {};
  };
  // The order matters. hearing_list is read while there is a single hearing, before the decision
  // row adds two more, and the opponent is added before case_get reads the case.
  const Read reads[] = {
      {"ClientDetail", "client_get", {{"id", client}}},
      {"ClientListItem", "client_list", {{"input", ojson::object()}}},
      {"CaseListItem", "case_list", {{"input", ojson::object()}}},
      {"PowerOfAttorneyListItem", "power_of_attorney_list", {{"input", ojson::object()}}},
      {"HearingRecord", "hearing_list", {{"input", ojson::object()}}},
      {"TaskRecord", "task_list", {{"input", {{"referenceDate", "2030-01-01"}, {"view", "ALL"}}}}},
      {"PaymentRecord", "payment_list", {{"input", ojson::object()}}},
      {"ExpenseRecord", "expense_list", {{"input", ojson::object()}}},
      {"FeeAgreement",
       "fee_agreement_save",
       {{"input", {{"caseId", case_id}, {"amountMinor", 900}, {"agreementDate", "2030-01-01"}, {"notes", "Fee"}}}}},
      {"CaseFinanceSummary", "finance_case_summary", {{"id", case_id}}},
      {"ClientFinanceSummary", "finance_client_summary", {{"id", client}}},
      {"CaseOpponent", "case_add_opponent", {{"input", {{"caseId", case_id}, {"fullName", "Opponent One"}}}}},
      // The case's client with its power of attorney, and the opponent added above.
      {"CaseDetail", "case_get", {{"id", case_id}}},
      {"PowerOfAttorneyDetail", "power_of_attorney_get", {{"id", poa["id"]}}},
      {"SearchHit", "search_global", {{"query", "0100"}}},
      {"LawyerProfileDto", "profile_get", ojson::object()},
      {"VaultStatus", "app_get_status", ojson::object()},
      {"AppSettings", "settings_get", ojson::object()},
      {"DashboardSummary", "dashboard_get_summary", {{"today", "2030-01-02"}}},
      {"HearingDecisionResult", "hearing_record_decision", ojson::object(),
       [&] {
         // Created only when this row's turn comes; an earlier creation would give hearing_list a
         // second element.
         const ojson decided =
             ok("hearing_create", {{"input", {{"caseId", case_id}, {"hearingDate", "2030-01-10"}}}});
         return ojson{{"input",
                       {{"id", decided["id"]},
                        {"decisionText", "Adjourned"},
                        {"nextHearing", {{"caseId", case_id}, {"hearingDate", "2030-02-01"}}}}}};
       }},
      {"SearchRebuildResult", "search_rebuild_index", ojson::object()},
      {"BackupSummary", "backup_latest_successful", ojson::object()},
      {"DeletionCommitResult", "deletion_retry_cleanup", ojson::object()},
      {"DeletionPreview", "deletion_preview", {{"target", {{"kind", "all"}}}}},
      {"AttachmentSource", "attachment_select_source", ojson::object(),
       [&] {
         chosen(picked.path() / "a.pdf");
         return ojson::object();
       }},
      {"ExportResult", "export_create", ojson::object(),
       [&] {
         chosen(picked.path());
         return ojson{{"caseId", case_id}, {"stamp", "2030-01-06-1000"}};
       }},
      {"RestoreSelection", "backup_select_for_restore", ojson::object(),
       [&] {
         chosen(archive);
         return ojson::object();
       }},
      {"InitializeResult", "app_replace_recovery_key", {{"currentPassword", testing::kPassword}}},
      {"RestorePreparation", "backup_prepare_restore", ojson::object(),
       [&] {
         // Two steps: the queued archive is consumed by the selection, whose answer holds the
         // token that the preparation then takes.
         chosen(archive);
         return ojson{{"token", ok("backup_select_for_restore", ojson::object())["token"]}, {"credential", nullptr}};
       }},
  };
  const ojson d = ojson::parse(tools::describe_contract());
  std::set<std::string> read;
  Held held;
  for (const auto& r : reads) {
    const ojson* description = nullptr;
    for (const auto& a : d["answers"])
      if (a["name"] == r.record) description = &a;
    ASSERT_NE(description, nullptr) << r.record;
    ojson answer = ok(r.cmd, r.arrange ? r.arrange() : r.args);
    // Lists are checked through their single element. Requiring one keeps an empty list from
    // passing with nothing examined.
    if (answer.is_array()) {
      ASSERT_EQ(answer.size(), 1u) << r.cmd;
      answer = answer[0];
    }
    // The keys are copied out before any field is looked up, because indexing a non-const answer
    // with a missing key would insert it as null and hide the gap.
    std::vector<std::string> keys, described;
    for (const auto& [key, value] : answer.items()) keys.push_back(key);
    for (const auto& f : (*description)["fields"]) {
      described.push_back(f["key"]);
      EXPECT_TRUE(holds_kind(answer[f["key"].get<std::string>()], f, d, &held))
          << r.record << "." << f["key"].get<std::string>() << " is " << answer[f["key"].get<std::string>()].dump()
          << ", described as " << f.dump();
    }
    EXPECT_EQ(keys, described) << r.record;
    read.insert(r.record);
  }
  // A probable duplicate's candidates are the error's details, not an answer.
  {
    // The full name equals that of the client made at the start while the internal number differs,
    // so the command answers with an error listing that one client.
    Reply r = h.call("client_create", {{"input", {{"internalNumber", "C-2"}, {"fullName", "Client One"}}}});
    ASSERT_FALSE(r.ok);
    const ojson& details = r.value["details"];
    ASSERT_TRUE(details.is_array() && details.size() == 1u) << r.value.dump();
    // The field description is made up here so that the usual check runs on the candidate, which
    // also enters it among the records seen.
    EXPECT_TRUE(holds_kind(details[0], ojson{{"kind", "record"}, {"record", "ClientDuplicateCandidate"}}, d, &held))
        << details.dump();
  }
  // The attachments' record needs a file from a dialog: its fields are the
  // documents' tests' concern; every other described answer is read above,
  // as an answer or whole inside one (a case's client's power of attorney).
  for (const auto& a : d["answers"]) {
    if (a["name"] != "AttachmentRecord") {
      EXPECT_TRUE(read.contains(a["name"]) || held.contains(a["name"])) << a["name"] << " is never read here";
    }
  }
}

}  // namespace
}  // namespace tavrilo
