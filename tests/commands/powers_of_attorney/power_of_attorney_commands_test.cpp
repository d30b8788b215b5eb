// The power-of-attorney commands through the dispatcher, against a real vault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "db/database.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

using testing::error_code;
using testing::Harness;
using testing::init_vault;
using testing::make_case;
using testing::make_client;
using testing::rejection_text;
using testing::search_ids;
using V = std::vector<std::string>;

// A power-of-attorney input object for the clients given, as the page sends it.
ojson poa_input(const std::string& sequence, const V& client_ids, const ojson& extra = ojson::object()) {
  ojson in = {{"internalSequence", sequence}, {"clientIds", client_ids}, {"lawyers", ojson::array()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
  return in;
}

Reply save(Harness& h, const ojson& in, const std::string& cmd = "power_of_attorney_create") {
  return h.call(cmd, {{"input", in}});
}

std::string make_poa(Harness& h, const std::string& sequence, const V& client_ids, const ojson& extra = ojson::object()) {
  Reply r = save(h, poa_input(sequence, client_ids, extra));
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.ok ? r.value["id"].get<std::string>() : "";
}

ojson get(Harness& h, const std::string& id) {
  Reply r = h.call("power_of_attorney_get", {{"id", id}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.value;
}

ojson list(Harness& h, const ojson& input = ojson::object()) {
  Reply r = h.call("power_of_attorney_list", {{"input", input}});
  EXPECT_TRUE(r.ok) << r.value.dump();
  return r.value;
}

V sequences(const ojson& items) {
  V out;
  for (const auto& i : items) out.push_back(i["internalSequence"].get<std::string>());
  return out;
}

V poa_field(const ojson& records, const char* key = "id") {
  V out;
  for (const auto& r : records) out.push_back(r[key].get<std::string>());
  return out;
}

// The readers of the three inputs and of the id: the first failure wins, a
// present bad key over a missing one, the array forms with their own lengths.
// The same plain text whatever the vault's state and whoever holds the gate.
TEST(PowerOfAttorneyCommands, ArgumentRejectionsComeFirstAndInTheirOrder) {
  const ojson lawyer = {{"fullName", "Hany"}};
  const ojson nine = ojson::array({nullptr, "P-1", nullptr, nullptr, nullptr, nullptr, nullptr, ojson::array({"c"}),
                                   ojson::array()});
  ojson eight = nine;
  eight.erase(8);
  ojson ten = nine;
  ten.push_back(nullptr);
  auto with = [](const ojson& base, const std::string& key, const ojson& value) {
    ojson in = base;
    in[key] = value;
    return ojson{{"input", in}};
  };
  const ojson ok = poa_input("P-1", {"c"});
  struct Row {
    std::string cmd;
    ojson args;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"power_of_attorney_create", ojson::object(), "command power_of_attorney_create missing required key input"},
      {"power_of_attorney_create", {{"input", nullptr}}, "invalid type: null, expected struct PowerOfAttorneyInput"},
      {"power_of_attorney_create", {{"input", "P-1"}},
       "invalid type: string \"P-1\", expected struct PowerOfAttorneyInput"},
      {"power_of_attorney_create", {{"input", ojson::object()}}, "missing field `internalSequence`"},
      {"power_of_attorney_create", {{"input", {{"internalSequence", "P-1"}}}}, "missing field `clientIds`"},
      {"power_of_attorney_create", {{"input", {{"internalSequence", "P-1"}, {"clientIds", ojson::array()}}}},
       "missing field `lawyers`"},
      // A bad present key wins over the missing ones.
      {"power_of_attorney_create", {{"input", {{"lawyers", 5}}}}, "invalid type: integer `5`, expected a sequence"},
      {"power_of_attorney_create", with(ok, "internalSequence", nullptr), "invalid type: null, expected a string"},
      {"power_of_attorney_create", with(ok, "officialNumber", 7), "invalid type: integer `7`, expected a string"},
      {"power_of_attorney_create", with(ok, "issueYear", "2024"), "invalid type: string \"2024\", expected i64"},
      {"power_of_attorney_create", with(ok, "issueYear", ojson::parse("2024.0")),
       "invalid type: floating point `2024.0`, expected i64"},
      {"power_of_attorney_create", with(ok, "issueYear", 18446744073709551615ull),
       "invalid value: integer `18446744073709551615`, expected i64"},
      {"power_of_attorney_create", with(ok, "issueDate", true), "invalid type: boolean `true`, expected a string"},
      {"power_of_attorney_create", with(ok, "clientIds", nullptr), "invalid type: null, expected a sequence"},
      {"power_of_attorney_create", with(ok, "clientIds", ojson::array({"c", 5})),
       "invalid type: integer `5`, expected a string"},
      {"power_of_attorney_create", with(ok, "lawyers", ojson::array({"Hany"})),
       "invalid type: string \"Hany\", expected struct PowerOfAttorneyLawyerInput"},
      {"power_of_attorney_create", with(ok, "lawyers", ojson::array({lawyer, ojson::object()})),
       "missing field `fullName`"},
      {"power_of_attorney_create", with(ok, "lawyers", ojson::array({{{"fullName", "Hany"}, {"barNumber", 12}}})),
       "invalid type: integer `12`, expected a string"},
      {"power_of_attorney_create", with(ok, "lawyers", ojson::array({ojson::array({"", "Hany", nullptr})})),
       "invalid length 3, expected struct PowerOfAttorneyLawyerInput with 4 elements"},
      {"power_of_attorney_create",
       with(ok, "lawyers", ojson::array({ojson::array({nullptr, "Hany", nullptr, nullptr, nullptr})})),
       "invalid length 5, expected fewer elements in array"},
      {"power_of_attorney_create", {{"input", eight}},
       "invalid length 8, expected struct PowerOfAttorneyInput with 9 elements"},
      {"power_of_attorney_create", {{"input", ten}}, "invalid length 10, expected fewer elements in array"},
      // A bad element before the end of a short array is reported, not the length.
      {"power_of_attorney_create", {{"input", ojson::array({nullptr, "P-1", nullptr, "2024"})}},
       "invalid type: string \"2024\", expected i64"},
      {"power_of_attorney_update", {{"input", ojson::object()}}, "missing field `internalSequence`"},
      {"power_of_attorney_update", with(ok, "id", 5), "invalid type: integer `5`, expected a string"},
      {"power_of_attorney_list", ojson::object(), "command power_of_attorney_list missing required key input"},
      {"power_of_attorney_list", {{"input", nullptr}}, "invalid type: null, expected struct PowerOfAttorneyListInput"},
      {"power_of_attorney_list", {{"input", ojson::array()}},
       "invalid length 0, expected struct PowerOfAttorneyListInput with 3 elements"},
      {"power_of_attorney_list", {{"input", ojson::array({nullptr, false, nullptr, nullptr})}},
       "invalid length 4, expected fewer elements in array"},
      {"power_of_attorney_list", {{"input", {{"includeArchived", nullptr}}}}, "invalid type: null, expected a boolean"},
      {"power_of_attorney_list", {{"input", {{"clientId", 3}}}}, "invalid type: integer `3`, expected a string"},
      {"power_of_attorney_get", ojson::object(), "command power_of_attorney_get missing required key id"},
      {"power_of_attorney_get", {{"id", 5}}, "invalid type: integer `5`, expected a string"},
      {"power_of_attorney_archive", {{"id", nullptr}}, "invalid type: null, expected a string"},
      {"power_of_attorney_restore", ojson::object(), "command power_of_attorney_restore missing required key id"},
  };
  std::vector<testing::ArgumentRejection> table;
  for (const auto& [cmd, args, reason] : rows) {
    const bool by_id =
        cmd == "power_of_attorney_get" || cmd == "power_of_attorney_archive" || cmd == "power_of_attorney_restore";
    table.push_back({cmd, by_id ? "id" : "input", args, reason});
  }
  testing::expect_rejected_in_every_state(table);
}

// What the readers accept: the array forms, unknown keys, nulls for absent values.
TEST(PowerOfAttorneyCommands, ArrayFormsAndUnknownKeysAreRead) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string b = make_client(h, "C-2", "Badr");
  // The nine elements, lawyers in both forms; unknown keys of a detail are skipped.
  Reply r = save(h, ojson::array({nullptr, "P-1", nullptr, 2024, "2024-02-29", "مكتب شبرا", nullptr, {a},
                                  {ojson::array({nullptr, "Hany", "77", nullptr}),
                                   {{"fullName", "Adel"}, {"createdAt", 5}}}}));
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value["issueYear"], 2024);
  EXPECT_EQ(r.value["issueDate"], "2024-02-29");
  EXPECT_EQ(poa_field(r.value["lawyers"], "fullName"), (V{"Adel", "Hany"}));
  ojson detail = r.value;
  detail["clientIds"] = {a, b};
  detail["lawyers"] = ojson::array();
  detail["clients"] = 12;  // the detail's own keys are not the input's
  Reply u = save(h, detail, "power_of_attorney_update");
  ASSERT_TRUE(u.ok) << u.value.dump();
  EXPECT_EQ(poa_field(u.value["clients"]), (V{a, b}));
  EXPECT_EQ(u.value["lawyers"], ojson::array());

  // {} , [null] and [null, false, null] are one record: no query, active only, no client.
  make_poa(h, "P-2", {make_client(h, "C-3", "Camil")});
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", u.value["id"]}}).ok);
  for (const ojson& in : {ojson::object(), ojson::array({nullptr}), ojson::array({nullptr, false, nullptr})})
    EXPECT_EQ(sequences(list(h, in)), (V{"P-2"})) << in.dump();
  EXPECT_EQ(sequences(list(h, ojson::array({nullptr, true}))), (V{"P-2", "P-1"}));
  EXPECT_EQ(sequences(list(h, ojson::array({"P-", true, b}))), (V{"P-1"}));
}

// The content rules of a save come after the gate and before the session: an
// invalid input is VALIDATION_FAILED even on a locked vault.
TEST(PowerOfAttorneyCommands, ValidationComesBeforeTheSession) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string lawyer_id = "0b7f3c1e-2d4a-4c8e-9f10-1a2b3c4d5e6f";
  const std::vector<ojson> invalid = {
      {{"internalSequence", "   "}},
      {{"internalSequence", "\u00a0\u3000"}},
      {{"clientIds", ojson::array()}},
      {{"clientIds", {a, a}}},
      {{"issueDate", "2024-02-30"}},
      {{"issueDate", "2024-2-29"}},
      {{"issueDate", "٢٠٢٤-٠٢-٢٩"}},
      {{"issueDate", ""}},
      {{"issueYear", 1799}},
      {{"issueYear", 10000}},
      {{"lawyers", {{{"fullName", "  "}}}}},
      // A lawyer id the store could not keep, or the same lawyer twice.
      {{"lawyers", {{{"id", ""}, {"fullName", "Hany"}}}}},
      {{"lawyers", {{{"id", "lawyer-1"}, {"fullName", "Hany"}}}}},
      {{"lawyers", {{{"id", lawyer_id}, {"fullName", "Hany"}}, {{"id", lawyer_id}, {"fullName", "Adel"}}}}},
  };
  auto check_all = [&](const char* when) {
    for (const auto& extra : invalid) {
      EXPECT_EQ(error_code(save(h, poa_input("P-1", {a}, extra))), "VALIDATION_FAILED") << when << extra.dump();
      EXPECT_EQ(error_code(save(h, poa_input("P-1", {a}, extra), "power_of_attorney_update")), "VALIDATION_FAILED")
          << when << extra.dump();
    }
  };
  check_all("unlocked");
  EXPECT_EQ(list(h, {{"includeArchived", true}}), ojson::array());
  // The bounds of the year pass.
  const std::string p = make_poa(h, "P-1", {a}, {{"issueYear", 1800}});
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", p}}).ok);
  make_poa(h, "P-2", {a}, {{"issueYear", 9999}, {"lawyers", {{{"id", lawyer_id}, {"fullName", "Hany"}}}}});
  ASSERT_TRUE(h.call("app_lock").ok);
  check_all("locked");
  const std::vector<std::pair<std::string, ojson>> calls = {
      {"power_of_attorney_create", {{"input", poa_input("P-3", {a})}}},
      {"power_of_attorney_get", {{"id", p}}},
      {"power_of_attorney_list", {{"input", ojson::object()}}},
      {"power_of_attorney_archive", {{"id", p}}},
      {"power_of_attorney_restore", {{"id", p}}},
  };
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "APP_LOCKED") << cmd;
  auto guard = h.state().begin_operation();
  ASSERT_TRUE(guard.ok());
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "OPERATION_BUSY") << cmd;
  EXPECT_EQ(error_code(save(h, poa_input("", {}))), "OPERATION_BUSY");
}

TEST(PowerOfAttorneyCommands, CreateStoresTheCheckedRecordAndReadsItBack) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Mona");
  const std::string b = make_client(h, "C-2", "Adam");
  const std::string k = make_case(h, "K-1", {a});
  Reply r = save(h, poa_input(" ت-١٢ ", {a, b},
                              {{"officialNumber", " ٤٥٦ ب "}, {"notaryOffice", "   "}, {"notes", ""},
                               {"lawyers", {{{"fullName", " Zaki "}, {"barNumber", " "}, {"notes", " n "}},
                                            {{"fullName", "Adel"}, {"barNumber", "12"}}}}}));
  ASSERT_TRUE(r.ok) << r.value.dump();
  const ojson& d = r.value;
  V keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (V{"id", "internalSequence", "officialNumber", "issueYear", "issueDate", "notaryOffice", "notes",
                     "archivedAt", "createdAt", "updatedAt", "clients", "lawyers", "caseIds"}));
  EXPECT_EQ(d["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(d["internalSequence"], "ت-12");
  EXPECT_EQ(d["officialNumber"], "456 ب");
  for (const char* absent : {"issueYear", "issueDate", "notaryOffice", "notes", "archivedAt"})
    EXPECT_EQ(d[absent], nullptr) << absent;
  EXPECT_EQ(d["createdAt"], d["updatedAt"]);
  // Clients and lawyers by name, plain text order; the texts trimmed, a blank made absent.
  EXPECT_EQ(d["clients"].dump(), ojson::array({{{"id", b}, {"fullName", "Adam"}, {"internalNumber", "C-2"}},
                                               {{"id", a}, {"fullName", "Mona"}, {"internalNumber", "C-1"}}})
                                     .dump());
  ASSERT_EQ(d["lawyers"].size(), 2u);
  EXPECT_EQ(d["lawyers"][0]["fullName"], "Adel");
  EXPECT_EQ(d["lawyers"][0]["barNumber"], "12");
  EXPECT_EQ(d["lawyers"][1]["fullName"], "Zaki");
  EXPECT_EQ(d["lawyers"][1]["barNumber"], nullptr);
  EXPECT_EQ(d["lawyers"][1]["notes"], "n");
  EXPECT_EQ(d["caseIds"], ojson::array({k}));
  EXPECT_EQ(get(h, d["id"]), d);
  // Its search entry was written with it: by sequence, by official number, by a client's name.
  const std::string id = d["id"];
  for (const char* q : {"ت-12", "456", "Adam"}) {
    const V found = search_ids(h, q);
    EXPECT_NE(std::find(found.begin(), found.end(), id), found.end()) << q;
  }
  // The same sequence in another digit script is the same number.
  EXPECT_EQ(error_code(save(h, poa_input("ت-12", {make_client(h, "C-3", "Omar")}))), "POWER_OF_ATTORNEY_NUMBER_TAKEN");
  EXPECT_EQ(error_code(h.call("power_of_attorney_get", {{"id", "no-such-id"}})), "POWER_OF_ATTORNEY_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("power_of_attorney_archive", {{"id", "no-such-id"}})), "POWER_OF_ATTORNEY_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("power_of_attorney_restore", {{"id", "no-such-id"}})), "POWER_OF_ATTORNEY_NOT_FOUND");
}

// One save for both names: the id alone chooses. An update keeps the creation
// time, the archived state and the lawyers' ids; a lawyer left out is gone.
TEST(PowerOfAttorneyCommands, TheIdChoosesBetweenCreateAndUpdate) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string b = make_client(h, "C-2", "Badr");
  Reply made = save(h, poa_input("P-1", {a}, {{"lawyers", {{{"fullName", "Hany"}}, {{"fullName", "Adel"}}}}}),
                    "power_of_attorney_update");
  ASSERT_TRUE(made.ok) << made.value.dump();
  const std::string id = made.value["id"];
  const ojson adel = made.value["lawyers"][0];
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", id}}).ok);
  const ojson archived = get(h, id);
  ASSERT_NE(archived["archivedAt"], nullptr);

  ojson in = poa_input("P-1b", {a, b}, {{"id", id}, {"notes", " kept "}});
  in["lawyers"] = {{{"id", adel["id"]}, {"fullName", "Adel Nour"}}, {{"fullName", "Karim"}}};
  Reply u = save(h, in, "power_of_attorney_create");
  ASSERT_TRUE(u.ok) << u.value.dump();
  EXPECT_EQ(u.value["id"], id);
  EXPECT_EQ(u.value["internalSequence"], "P-1b");
  EXPECT_EQ(u.value["notes"], "kept");
  EXPECT_EQ(u.value["createdAt"], made.value["createdAt"]);
  EXPECT_EQ(u.value["archivedAt"], archived["archivedAt"]);
  EXPECT_EQ(poa_field(u.value["clients"]), (V{a, b}));
  ASSERT_EQ(u.value["lawyers"].size(), 2u);
  EXPECT_EQ(u.value["lawyers"][0]["id"], adel["id"]);
  EXPECT_EQ(u.value["lawyers"][0]["fullName"], "Adel Nour");
  EXPECT_EQ(u.value["lawyers"][1]["fullName"], "Karim");
  EXPECT_NE(u.value["lawyers"][1]["id"], made.value["lawyers"][1]["id"]);  // Hany is gone
  EXPECT_EQ(sequences(list(h, {{"includeArchived", true}})), (V{"P-1b"}));
  EXPECT_EQ(search_ids(h, "P-1b"), (V{id}));

  ojson unknown = poa_input("P-9", {a}, {{"id", "0b7f3c1e-2d4a-4c8e-9f10-1a2b3c4d5e6f"}});
  EXPECT_EQ(error_code(save(h, unknown, "power_of_attorney_update")), "POWER_OF_ATTORNEY_NOT_FOUND");
  // A client that does not exist is named as such, and nothing is written.
  EXPECT_EQ(error_code(save(h, poa_input("P-2", {a, "0b7f3c1e-2d4a-4c8e-9f10-000000000000"}))), "CLIENT_NOT_FOUND");
  EXPECT_EQ(sequences(list(h, {{"includeArchived", true}})), (V{"P-1b"}));
  EXPECT_TRUE(search_ids(h, "P-2").empty());
}

// At most one active power of attorney per client: a refused save or restore
// writes nothing at all; archiving frees the client.
TEST(PowerOfAttorneyCommands, AClientHasOneActivePowerOfAttorney) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string b = make_client(h, "C-2", "Badr");
  const std::string c = make_client(h, "C-3", "Camil");
  const std::string first = make_poa(h, "P-1", {a});
  const std::string other = make_poa(h, "P-2", {b}, {{"lawyers", {{{"fullName", "Hany"}}}}});
  const ojson before = get(h, other);

  // A new power of attorney for A, and an update that adds A to B's.
  EXPECT_EQ(error_code(save(h, poa_input("P-3", {c, a}))), "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY");
  ojson grow = poa_input("P-2 renamed", {b, a}, {{"id", other}});
  EXPECT_EQ(error_code(save(h, grow, "power_of_attorney_update")), "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY");
  EXPECT_EQ(get(h, other), before);
  EXPECT_EQ(sequences(list(h, {{"includeArchived", true}})), (V{"P-1", "P-2"}));
  EXPECT_TRUE(search_ids(h, "P-3").empty());
  EXPECT_TRUE(search_ids(h, "renamed").empty());
  // C was not linked by the refused save: C is still free.
  EXPECT_EQ(list(h, {{"clientId", c}, {"includeArchived", true}}), ojson::array());

  // Linking A to an archived power of attorney never conflicts.
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", other}}).ok);
  Reply linked = save(h, poa_input("P-2", {b, a}, {{"id", other}}), "power_of_attorney_update");
  ASSERT_TRUE(linked.ok) << linked.value.dump();
  // B is free now, and restoring B's (which also names A) is refused while A's is active.
  const std::string fresh = make_poa(h, "P-4", {b});
  EXPECT_EQ(error_code(h.call("power_of_attorney_restore", {{"id", other}})), "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY");
  EXPECT_NE(get(h, other)["archivedAt"], nullptr);
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", first}}).ok);
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", fresh}}).ok);
  Reply restored = h.call("power_of_attorney_restore", {{"id", other}});
  ASSERT_TRUE(restored.ok) << restored.value.dump();
  EXPECT_EQ(restored.value["archivedAt"], nullptr);
  // Restoring an active one changes only its update time.
  Reply again = h.call("power_of_attorney_restore", {{"id", other}});
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value["archivedAt"], nullptr);
}

// The cases of every client whose current power of attorney this is; the case
// page shows the same current one for each of its clients.
TEST(PowerOfAttorneyCommands, CaseIdsAndTheCasePageAgree) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string b = make_client(h, "C-2", "Badr");
  const V cases = {make_case(h, "K-1", {a}), make_case(h, "K-2", {a, b}), make_case(h, "K-3", {b})};
  V poas;
  // For every case and client: the case page's current power of attorney lists
  // the case, and every case a power of attorney lists has a client it serves.
  auto agree = [&](const char* step) {
    std::map<std::string, std::set<std::string>> served;  // power of attorney -> cases, from the case pages
    for (const auto& k : cases) {
      Reply r = h.call("case_get", {{"id", k}});
      ASSERT_TRUE(r.ok) << r.value.dump();
      for (const auto& e : r.value["clients"]) {
        ASSERT_EQ(e["powerOfAttorneyId"], e["powerOfAttorney"].is_null() ? ojson(nullptr) : e["powerOfAttorney"]["id"]);
        if (!e["powerOfAttorneyId"].is_null()) served[e["powerOfAttorneyId"].get<std::string>()].insert(k);
      }
    }
    for (const auto& p : poas) {
      const ojson d = get(h, p);
      const V listed = d["caseIds"].get<V>();
      EXPECT_EQ(listed, V(served[p].begin(), served[p].end())) << step << " " << d["internalSequence"];
      EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end())) << step;
    }
  };
  auto ref_of = [&](const std::string& k, const std::string& client) {
    const Reply r = h.call("case_get", {{"id", k}});
    for (const auto& e : r.value["clients"])
      if (e["clientId"] == client) return e["powerOfAttorney"];
    return ojson();
  };
  poas.push_back(make_poa(h, "P-1", {a}));
  agree("created");
  EXPECT_EQ(get(h, poas[0])["caseIds"].size(), 2u);
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", poas[0]}}).ok);
  agree("archived, still the newest of A");
  EXPECT_EQ(ref_of(cases[0], a)["archived"], true);
  poas.push_back(make_poa(h, "P-2", {a, b}));
  agree("a new active one");
  EXPECT_EQ(get(h, poas[0])["caseIds"], ojson::array());
  EXPECT_EQ(get(h, poas[1])["caseIds"].size(), 3u);
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", poas[1]}}).ok);
  ASSERT_TRUE(h.call("power_of_attorney_restore", {{"id", poas[0]}}).ok);
  agree("the old one restored");
  EXPECT_EQ(ref_of(cases[0], a)["id"], poas[0]);
  EXPECT_EQ(ref_of(cases[2], b)["id"], poas[1]);
  // Relink: the restored one now serves B instead of A.
  ASSERT_TRUE(save(h, poa_input("P-1", {b}, {{"id", poas[0]}}), "power_of_attorney_update").ok);
  agree("relinked");
  EXPECT_EQ(ref_of(cases[0], a)["id"], poas[1]);
  EXPECT_EQ(ref_of(cases[2], b)["id"], poas[0]);
}

TEST(PowerOfAttorneyCommands, ListFiltersAndSortsActiveFirstInNaturalOrder) {
  Harness h;
  init_vault(h);
  const std::string company = make_client(h, "C-1", "شركة النيل، فرع الجيزة");
  const std::string badr = make_client(h, "C-2", "Badr");
  const std::string camil = make_client(h, "C-3", "Camil 100%");
  const std::string dina = make_client(h, "C-4", "Dina");
  const std::string p10 = make_poa(h, "P-10", {company, badr});
  make_poa(h, "P-2", {camil}, {{"officialNumber", "٧٧١"}, {"notes", "secret note"},
                               {"lawyers", {{{"fullName", "Lawyer Hidden"}}}}});
  const std::string old = make_poa(h, "P-1", {dina}, {{"notaryOffice", "مكتب توثيق شبرا"}});
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", old}}).ok);

  EXPECT_EQ(sequences(list(h)), (V{"P-2", "P-10"}));
  EXPECT_EQ(sequences(list(h, {{"includeArchived", true}})), (V{"P-2", "P-10", "P-1"}));
  // A name holding the list separator keeps its pairing with its id.
  const ojson row = list(h, {{"query", "P-10"}})[0];
  const V names = row["clientNames"].get<V>();
  const V ids = row["clientIds"].get<V>();
  ASSERT_EQ(names.size(), 2u);
  ASSERT_EQ(ids.size(), 2u);
  const std::map<std::string, std::string> want = {{"شركة النيل، فرع الجيزة", company}, {"Badr", badr}};
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(want.at(names[i]), ids[i]) << names[i];
  EXPECT_EQ(row["archivedAt"], nullptr);
  EXPECT_EQ(row["officialNumber"], nullptr);
  EXPECT_EQ(row["issueYear"], nullptr);

  struct Query {
    ojson input;
    V expected;
  };
  const std::vector<Query> queries = {
      {{{"query", "   "}}, {"P-2", "P-10"}},
      {{{"query", "%"}}, {"P-2"}},             // literally, in a client's name
      {{{"query", "771"}}, {"P-2"}},           // stored with ASCII digits
      {{{"query", "P-١٠"}}, {"P-10"}},         // typed with Arabic-Indic digits
      {{{"query", "الجيزه"}}, {"P-10"}},       // a client's name, folded
      {{{"query", "secret"}}, {}},             // notes are not searched
      {{{"query", "Hidden"}}, {}},             // nor lawyers
      {{{"query", "شبرا"}}, {}},               // archived
      {{{"query", "شبرا"}, {"includeArchived", true}}, {"P-1"}},
      {{{"clientId", badr}}, {"P-10"}},
      {{{"clientId", dina}}, {}},
      {{{"clientId", dina}, {"includeArchived", true}}, {"P-1"}},
      {{{"clientId", dina}, {"query", "P-10"}, {"includeArchived", true}}, {}},
  };
  for (const auto& q : queries) EXPECT_EQ(sequences(list(h, q.input)), q.expected) << q.input.dump();
}

// The clients' names come back as stored, whatever the list's aggregate had to
// escape or quote in them, each beside its own id.
TEST(PowerOfAttorneyCommands, ListNamesComeBackAsStored) {
  Harness h;
  init_vault(h);
  const V names = {"محمد أحمد علي", "شركة النيل، فرع الجيزة 🏛", "Sara \"Quote\"", "Back\\slash", "null",
                   "[x], \"y\"", "tab\there", "Ünïcode ‎mark",
                   "Back\\slash"};  // the same name twice: their ids order them
  V ids;
  for (std::size_t i = 0; i < names.size(); ++i) ids.push_back(make_client(h, "C-" + std::to_string(i), names[i]));
  // All of them on one power of attorney, archived so that each may have its own.
  const std::string everyone = make_poa(h, "P-all", ids);
  ASSERT_TRUE(h.call("power_of_attorney_archive", {{"id", everyone}}).ok);
  for (std::size_t i = 0; i < names.size(); ++i) make_poa(h, "P-" + std::to_string(i), {ids[i]});
  const ojson rows = list(h);
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rows[i]["clientNames"], ojson::array({names[i]})) << i;
    EXPECT_EQ(rows[i]["clientIds"], ojson::array({ids[i]})) << i;
  }
  // Together, in the order of their names' bytes and then their ids', as the
  // record itself lists them.
  const ojson all = get(h, everyone);
  ASSERT_EQ(all["clients"].size(), names.size());
  const ojson row = list(h, {{"query", "P-all"}, {"includeArchived", true}})[0];
  V want_names, want_ids;
  for (const auto& c : all["clients"]) {
    want_names.push_back(c["fullName"].get<std::string>());
    want_ids.push_back(c["id"].get<std::string>());
  }
  EXPECT_EQ(row["clientNames"].get<V>(), want_names);
  EXPECT_EQ(row["clientIds"].get<V>(), want_ids);
  V sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(want_names, sorted);
}

// Only a missing row is NOT_FOUND: a statement that fails on a damaged page is
// OPERATION_FAILED, never "no such power of attorney".
TEST(PowerOfAttorneyCommands, ADamagedDatabaseIsAFailureNotAMissingRecord) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string id = make_poa(h, "P-1", {a});
  for (int i = 0; i < 40; ++i)
    make_poa(h, "F-" + std::to_string(i), {make_client(h, "F-" + std::to_string(i), "x")},
             {{"notes", std::string(300, 'n')}});
  std::int64_t page = 0;
  {
    auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", testing::data_key_of(h.data_dir()));
    ASSERT_TRUE(conn.ok());
    auto st = conn->prepare("SELECT rootpage FROM sqlite_master WHERE name = 'powers_of_attorney'");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().value());
    page = st->column_int64(0);
  }
  ASSERT_GT(page, 1);
  {
    std::fstream f(h.data_dir() / "tavrilo.sqlite", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((page - 1) * 4096 + 100);
    const std::string junk(64, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const std::vector<std::pair<std::string, ojson>> calls = {
      {"power_of_attorney_get", {{"id", id}}},
      {"power_of_attorney_update", {{"input", poa_input("P-1", {a}, {{"id", id}})}}},
      {"power_of_attorney_archive", {{"id", id}}},
      {"power_of_attorney_list", {{"input", ojson::object()}}},
  };
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "OPERATION_FAILED") << cmd;
}

}  // namespace
}  // namespace tavrilo
