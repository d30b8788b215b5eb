// The case commands through the dispatcher, against a real vault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db/database.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

using testing::case_input;
using testing::error_code;
using testing::Harness;
using testing::init_vault;
using testing::make_case;
using testing::make_client;
using testing::rejection_text;
using testing::run_sql;
using testing::search_ids;

// One row of the rejection table below. It leaves out the argument key, which the loop after the
// table derives from the command name, so a row holds just what differs between cases.
struct Rejection {
  std::string cmd;
  ojson args;
  std::string reason;  // after "invalid args `key` for command `cmd`: "
};

// Argument errors are the bridge's plain text, before the gate, the session or
// the database: the same answer with the vault locked, unlocked, and while
// another command holds the gate.
TEST(CaseCommands, ArgumentRejectionsComeFirstAndInTheirOrder) {
  const ojson client = {{"clientId", "c"}};
  // Several rows pin which of two faults is reported. With status 5 and clients 7, the 7 is named
  // although status is written first, because "clients" sorts before "status". With status 5
  // alone, the wrong type wins over the absent internalNumber. 18446744073709551615 is 2^64-1, an
  // integer too large for i64, so it reads "invalid value" where a string or a fraction reads
  // "invalid type". A JSON array is also read as a struct by position, which is why some rows are
  // about length.
  const std::vector<Rejection> table = {
      {"case_create", ojson::object(), "command case_create missing required key input"},
      {"case_create", {{"input", nullptr}}, "invalid type: null, expected struct CaseCreateInput"},
      {"case_create", {{"input", 5}}, "invalid type: integer `5`, expected struct CaseCreateInput"},
      {"case_create", {{"input", ojson::object()}}, "missing field `internalNumber`"},
      {"case_create", {{"input", {{"internalNumber", "7"}, {"status", "ACTIVE"}}}}, "missing field `clients`"},
      {"case_create", {{"input", {{"internalNumber", "7"}, {"clients", ojson::array()}}}}, "missing field `status`"},
      {"case_create", {{"input", {{"internalNumber", "7"}, {"status", "ACTIVE"}, {"clients", nullptr}}}},
       "invalid type: null, expected a sequence"},
      // A failing present key wins over a missing one, and keys are read in byte order.
      {"case_create", {{"input", {{"status", 5}, {"clients", 7}}}}, "invalid type: integer `7`, expected a sequence"},
      {"case_create", {{"input", {{"status", 5}}}}, "invalid type: integer `5`, expected a string"},
      {"case_create", {{"input", {{"officialYear", "2024"}}}}, "invalid type: string \"2024\", expected i64"},
      {"case_create", {{"input", {{"officialYear", 2024.5}}}}, "invalid type: floating point `2024.5`, expected i64"},
      {"case_create", {{"input", {{"officialYear", 18446744073709551615ull}}}},
       "invalid value: integer `18446744073709551615`, expected i64"},
      {"case_create", {{"input", {{"internalNumber", "7"}, {"status", "ACTIVE"}, {"clients", {{{"legalCapacity", "x"}}}}}}},
       "missing field `clientId`"},
      {"case_create", {{"input", {{"internalNumber", "7"}, {"status", "ACTIVE"}, {"clients", {"c"}}}}},
       "invalid type: string \"c\", expected struct CaseClientInput"},
      {"case_create", {{"input", {{"internalNumber", "7"}, {"status", "ACTIVE"}, {"clients", {ojson::array({"c"})}}}}},
       "invalid length 1, expected struct CaseClientInput with 3 elements"},
      {"case_update", {{"input", ojson::object()}}, "missing field `id`"},
      {"case_update",
       {{"input", ojson::array({"id", "7", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "ACTIVE",
                                nullptr, nullptr, nullptr, nullptr})}},
       "invalid length 14, expected struct CaseUpdateInput with 15 elements"},
      {"case_set_clients", {{"input", ojson::object()}}, "missing field `caseId`"},
      {"case_list", ojson::object(), "command case_list missing required key input"},
      {"case_list", {{"input", nullptr}}, "invalid type: null, expected struct CaseListInput"},
      {"case_list", {{"input", {{"includeArchived", nullptr}}}}, "invalid type: null, expected a boolean"},
      {"case_list", {{"input", ojson::array({nullptr, nullptr})}},
       "invalid length 2, expected struct CaseListInput with 4 elements"},
      {"case_list", {{"input", ojson::array({nullptr, nullptr, nullptr, false, 1})}},
       "invalid length 5, expected fewer elements in array"},
      {"case_add_opponent", {{"input", ojson::object()}}, "missing field `caseId`"},
      {"case_add_opponent", {{"input", {{"caseId", "x"}}}}, "missing field `fullName`"},
      {"case_update_opponent", {{"input", ojson::object()}}, "missing field `id`"},
      {"case_get", ojson::object(), "command case_get missing required key id"},
      {"case_get", {{"id", 5}}, "invalid type: integer `5`, expected a string"},
      {"case_archive", {{"id", nullptr}}, "invalid type: null, expected a string"},
      {"case_restore", ojson::object(), "command case_restore missing required key id"},
      {"case_remove_opponent", {{"id", true}}, "invalid type: boolean `true`, expected a string"},
  };
  std::vector<testing::ArgumentRejection> rows;
  for (const auto& row : table) {
    // The key is part of the expected message, so it has to match the command's parameter. Four
    // commands take a bare id and the rest take an input object; a new id-only command must be
    // added here, or its row will expect `input`.
    const bool by_id = row.cmd == "case_get" || row.cmd == "case_archive" || row.cmd == "case_restore" ||
                       row.cmd == "case_remove_opponent";
    rows.push_back({row.cmd, by_id ? "id" : "input", row.args, row.reason});
  }
  testing::expect_rejected_in_every_state(rows);
}

// The content of a case input is checked before the session is asked: an
// invalid input answers VALIDATION_FAILED even on a locked vault.
TEST(CaseCommands, ValidationComesBeforeTheSession) {
  // The same invalid inputs run twice, unlocked and then locked, and must answer alike. Valid
  // inputs then run on the locked vault, and last with the gate held, which shows the order gate,
  // content, session.
  Harness h;
  init_vault(h);
  // The client is created while the vault is unlocked, so later inputs can name an existing client
  // and each invalid entry fails for its own change alone.
  const std::string client = make_client(h, "C-1", "Mona");
  // Each entry is a change handed to case_input on top of a number and one client. The entries sit
  // close to the limits: 1799 and 10000 for the official year, 0 and 10000 for the judicial one. A
  // year needs an official number, and a blank number counts as none. 2023-02-29 fails because
  // 2023 is not a leap year, and closing one day before filing fails while the same day is
  // accepted in the create test. A repeated client is invalid even when the legal capacities
  // differ.
  const std::vector<ojson> invalid = {
      {{"clients", ojson::array()}},
      {{"internalNumber", "  "}},
      {{"clients", {{{"clientId", " "}}}}},
      {{"clients", {{{"clientId", client}}, {{"clientId", client}, {"legalCapacity", "x"}}}}},
      {{"officialNumber", "5"}, {"officialYear", 1799}},
      {{"officialNumber", "5"}, {"officialYear", 10000}},
      {{"officialNumber", "5"}, {"judicialYear", 0}},
      {{"officialNumber", "5"}, {"judicialYear", 10000}},
      {{"officialYear", 2024}},
      {{"officialNumber", "   "}, {"judicialYear", 89}},
      {{"litigationDegree", ""}},
      {{"litigationDegree", "appeal"}},
      {{"status", "active"}},
      {{"status", ""}},
      {{"filedOn", ""}},
      {{"filedOn", "2024-2-01"}},
      {{"filedOn", "2023-02-29"}},
      {{"filedOn", "2024-13-01"}},
      {{"filedOn", "2024-05-02"}, {"closedOn", "2024-05-01"}},
  };
  // Runs every change through both create and update, since the two share the same content rules.
  // The state label and the change are printed on failure, as all entries share one assertion.
  auto check = [&](const char* when) {
    for (const auto& change : invalid) {
      EXPECT_EQ(error_code(h.call("case_create", {{"input", case_input("K-1", {client}, change)}})), "VALIDATION_FAILED")
          << when << change.dump();
      ojson upd = case_input("K-1", {client}, change);
      // No case has this id, so an answer of VALIDATION_FAILED instead of CASE_NOT_FOUND shows
      // that the content is checked before the record is looked up.
      upd["id"] = "00000000-0000-4000-8000-000000000000";
      EXPECT_EQ(error_code(h.call("case_update", {{"input", upd}})), "VALIDATION_FAILED") << when << change.dump();
    }
    // The case id "x" matches nothing either; the blank name, here a space and a tab, must be
    // reported first.
    EXPECT_EQ(error_code(h.call("case_add_opponent", {{"input", {{"caseId", "x"}, {"fullName", " \t"}}}})),
              "VALIDATION_FAILED");
    EXPECT_EQ(error_code(h.call("case_update_opponent", {{"input", {{"id", "x"}, {"fullName", ""}}}})),
              "VALIDATION_FAILED");
  };
  check("unlocked");
  // This has to succeed before the second round, which would otherwise only repeat the unlocked
  // one.
  ASSERT_TRUE(h.call("app_lock").ok);
  check("locked");
  // Valid input on a locked vault: the session answers, for every command.
  ojson upd = case_input("K-1", {client});
  // An id that is not shaped like a UUID still passes the content check; it would only matter at
  // the lookup, which a locked vault does not reach.
  upd["id"] = "x";
  // The empty client list given to case_set_clients belongs among the valid inputs: that command
  // answers APP_LOCKED here, so its rule about having a client is applied after the session check,
  // unlike the one in case_create.
  const std::vector<std::pair<std::string, ojson>> calls = {
      {"case_create", {{"input", case_input("K-1", {client})}}},
      {"case_update", {{"input", upd}}},
      {"case_get", {{"id", "x"}}},
      {"case_list", {{"input", ojson::object()}}},
      {"case_set_clients", {{"input", {{"caseId", "x"}, {"clients", ojson::array()}}}}},
      {"case_archive", {{"id", "x"}}},
      {"case_restore", {{"id", "x"}}},
      {"case_add_opponent", {{"input", {{"caseId", "x"}, {"fullName", "Omar"}}}}},
      {"case_update_opponent", {{"input", {{"id", "x"}, {"fullName", "Omar"}}}}},
      {"case_remove_opponent", {{"id", "x"}}},
  };
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "APP_LOCKED") << cmd;
  // The gate comes before everything but the argument.
  auto guard = h.state().begin_operation();
  ASSERT_TRUE(guard.ok());
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "OPERATION_BUSY") << cmd;
  // An empty number and no clients would be VALIDATION_FAILED with the gate free; the busy answer
  // places the gate ahead of the content check.
  EXPECT_EQ(error_code(h.call("case_create", {{"input", case_input("", {})}})), "OPERATION_BUSY");
}

// Follows one untidy input through create and compares the reply with what was sent, then with
// what case_get returns. It also fixes the key order of the reply.
TEST(CaseCommands, CreateStoresTheCheckedRecordAndReadsItBack) {
  Harness h;
  init_vault(h);
  // Mona is sent first and Adam second, the reverse of their name order, so the order of clients
  // in the reply cannot come from the input.
  const std::string a = make_client(h, "C-1", "Mona Adel");
  const std::string b = make_client(h, "C-2", "Adam Nour");
  // The case's own texts are trimmed, and blank ones become null: caseType of three spaces and an
  // empty subject both read back as null. Filing and closing on the same day, 29 February of a
  // leap year, is valid. clientIds and unknown are not fields of the input and are ignored,
  // whatever they hold.
  ojson in = case_input(" ق-١٢/٢٠٢٤ ", {a, b},
                        {{"officialNumber", " ٤٥٦ "}, {"officialYear", 2024}, {"judicialYear", 89},
                         {"caseType", "   "}, {"litigationDegree", "APPEAL"}, {"courtName", " جنوب القاهرة "},
                         {"status", "CLOSED"}, {"filedOn", "2024-02-29"}, {"closedOn", "2024-02-29"},
                         {"subject", ""}, {"clientIds", {1, 2}}, {"unknown", {{"x", nullptr}}}});
  // Texts on a client link follow another rule than those of the case: surrounding spaces stay,
  // and an empty note stays an empty string instead of turning into null.
  in["clients"][0]["legalCapacity"] = "  مدعي ";
  in["clients"][1]["notes"] = "";
  Reply r = h.call("case_create", {{"input", in}});
  ASSERT_TRUE(r.ok) << r.value.dump();
  const ojson& d = r.value;
  // The keys are collected in iteration order and compared as a list, so moving a field in the
  // reply fails the test just as dropping one does.
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "internalNumber", "officialNumber", "officialYear", "judicialYear",
                                            "caseType", "litigationDegree", "courtName", "circuitName", "status",
                                            "filedOn", "closedOn", "subject", "notes", "archivedAt", "createdAt",
                                            "updatedAt", "clients", "opponents"}));
  EXPECT_EQ(d["id"].get<std::string>().size(), 36u);
  // Outer spaces are gone and the Arabic-Indic digits are stored as ASCII: ١٢/٢٠٢٤ becomes
  // 12/2024. The collision check near the end of this test relies on that form.
  EXPECT_EQ(d["internalNumber"], "ق-12/2024");
  EXPECT_EQ(d["officialNumber"], "456");
  EXPECT_EQ(d["caseType"], nullptr);
  EXPECT_EQ(d["courtName"], "جنوب القاهرة");
  EXPECT_EQ(d["subject"], nullptr);
  EXPECT_EQ(d["circuitName"], nullptr);
  EXPECT_EQ(d["archivedAt"], nullptr);
  // A new record carries one moment in both fields, so equal values mean that it has not been
  // updated yet.
  EXPECT_EQ(d["createdAt"], d["updatedAt"]);
  EXPECT_EQ(d["opponents"], ojson::array());
  // Clients in the database's text order of their names; their texts exactly as sent.
  ASSERT_EQ(d["clients"].size(), 2u);
  EXPECT_EQ(d["clients"][0], ojson::parse(R"({"clientId":")" + b +
                                          R"(","fullName":"Adam Nour","internalNumber":"C-2","legalCapacity":null,)"
                                          R"("powerOfAttorneyId":null,"powerOfAttorney":null,"notes":""})"));
  EXPECT_EQ(d["clients"][1]["legalCapacity"], "  مدعي ");
  // The reply to create must equal a fresh read in full, so a caller can use it without a second
  // request.
  EXPECT_EQ(h.call("case_get", {{"id", d["id"]}}).value, d);

  // The number typed in Arabic-Indic digits collides with the same number in ASCII.
  EXPECT_EQ(error_code(h.call("case_create", {{"input", case_input("ق-12/2024", {a})}})), "CASE_NUMBER_TAKEN");
  // An unknown id and an empty one get the same answer: case_get treats the id as plain text to
  // look up and does not validate its form.
  EXPECT_EQ(error_code(h.call("case_get", {{"id", "nope"}})), "CASE_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("case_get", {{"id", ""}})), "CASE_NOT_FOUND");
}

// Both failures come from the second client in the list, after a valid first one. Neither the
// case, nor its number, nor a search entry may remain from the part that was in order.
TEST(CaseCommands, AFailedWriteLeavesNoRowAndNoEntry) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Mona");
  const std::string archived = make_client(h, "C-2", "Old Client");
  ASSERT_TRUE(h.call("client_archive", {{"id", archived}}).ok);
  EXPECT_EQ(error_code(h.call("case_create", {{"input", case_input("K-9", {a, "no-such-client"})}})),
            "CLIENT_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("case_create", {{"input", case_input("K-9", {a, archived})}})), "CLIENT_ARCHIVED");
  // Archived cases are included so that a leftover row would show up in either state.
  EXPECT_EQ(h.call("case_list", {{"input", {{"includeArchived", true}}}}).value, ojson::array());
  EXPECT_TRUE(search_ids(h, "k-9").empty());
  // The number is still free.
  EXPECT_FALSE(make_case(h, "K-9", {a}).empty());
}

// Starts from a case with clients a and b and moves through replacing clients, a taken number, a
// payer who must stay, and archived clients. The steps build on each other, so their order
// matters.
TEST(CaseCommands, UpdateReplacesFieldsAndClientsWithTheirRules) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string b = make_client(h, "C-2", "Badr");
  const std::string c = make_client(h, "C-3", "Camil");
  const std::string id = make_case(h, "K-1", {a, b});
  // Holds the number K-2, so that renaming K-1 further down has something to collide with.
  make_case(h, "K-2", {a});
  const ojson before = h.call("case_get", {{"id", id}}).value;

  // The client list replaces the stored one: a leaves, b stays and c joins. Aya, Badr and Camil
  // are in alphabetical order, so b and c come back at indexes 0 and 1.
  ojson upd = case_input("K-1", {b, c}, {{"courtName", "Giza"}});
  upd["id"] = id;
  Reply r = h.call("case_update", {{"input", upd}});
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value["createdAt"], before["createdAt"]);
  EXPECT_EQ(r.value["courtName"], "Giza");
  ASSERT_EQ(r.value["clients"].size(), 2u);
  EXPECT_EQ(r.value["clients"][0]["clientId"], b);
  EXPECT_EQ(r.value["clients"][1]["clientId"], c);

  upd["internalNumber"] = "K-2";
  EXPECT_EQ(error_code(h.call("case_update", {{"input", upd}})), "CASE_NUMBER_TAKEN");
  // The number is put back before the id is changed, so the next call has a single fault and its
  // error code cannot come from the collision.
  upd["internalNumber"] = "K-1";
  upd["id"] = "00000000-0000-4000-8000-000000000000";
  EXPECT_EQ(error_code(h.call("case_update", {{"input", upd}})), "CASE_NOT_FOUND");
  upd["id"] = id;

  // A paying client cannot leave the case; the failed update changes nothing.
  run_sql(h, "INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, updated_at) "
             "VALUES ('11111111-1111-4111-8111-111111111111', '" + id + "', '" + b +
                 "', 500, '2024-01-01', 'now', 'now')");
  // The snapshot is taken after the payment is inserted and before the refused calls; comparing
  // against it later proves that they changed nothing.
  const ojson stored = h.call("case_get", {{"id", id}}).value;
  // Changes the court name as well as dropping b. If the fields were written and kept before the
  // client rule failed, the case would read back with Cairo in place of Giza.
  ojson drop_payer = case_input("K-1", {c}, {{"courtName", "Cairo"}});
  drop_payer["id"] = id;
  EXPECT_EQ(error_code(h.call("case_update", {{"input", drop_payer}})), "CASE_CLIENT_HAS_PAYMENTS");
  // The payer rule must hold on both routes that can replace the clients, not just on the full
  // update.
  EXPECT_EQ(error_code(h.call("case_set_clients", {{"input", {{"caseId", id}, {"clients", {{{"clientId", c}}}}}}})),
            "CASE_CLIENT_HAS_PAYMENTS");
  EXPECT_EQ(h.call("case_get", {{"id", id}}).value, stored);

  // An archived client already on the case may stay; a new archived one may not join.
  ASSERT_TRUE(h.call("client_archive", {{"id", c}}).ok);
  // b has to be listed because of its payment, and c is archived by now but already on the case.
  // The capacity of one space is kept as sent.
  ojson keep = {{"caseId", id}, {"clients", {{{"clientId", b}}, {{"clientId", c}, {"legalCapacity", " "}}}}};
  Reply kept = h.call("case_set_clients", {{"input", keep}});
  ASSERT_TRUE(kept.ok) << kept.value.dump();
  EXPECT_EQ(kept.value["clients"][1]["legalCapacity"], " ");
  // Greater or equal, since two writes can fall within the same clock step. The timestamps are
  // compared as strings, which relies on their text order following time.
  EXPECT_GE(kept.value["updatedAt"].get<std::string>(), stored["updatedAt"].get<std::string>());
  EXPECT_EQ(kept.value["createdAt"], stored["createdAt"]);
  const std::string other = make_case(h, "K-3", {a});
  // The same archived client is refused here because it is not yet on this second case; what
  // counts is joining, not being listed.
  EXPECT_EQ(error_code(h.call("case_set_clients", {{"input", {{"caseId", other}, {"clients", {{{"clientId", c}}}}}}})),
            "CLIENT_ARCHIVED");
  // An empty list has its own code in this command, while case_create answers VALIDATION_FAILED
  // for it.
  EXPECT_EQ(error_code(h.call("case_set_clients", {{"input", {{"caseId", other}, {"clients", ojson::array()}}}})),
            "CASE_MUST_HAVE_CLIENT");
  EXPECT_EQ(error_code(h.call("case_set_clients",
                              {{"input", {{"caseId", other}, {"clients", {{{"clientId", a}}, {{"clientId", a}}}}}}})),
            "VALIDATION_FAILED");
  // An empty client id is simply one that no client has, so the lookup answers. In case_create a
  // blank id already fails the content check.
  EXPECT_EQ(error_code(h.call("case_set_clients", {{"input", {{"caseId", other}, {"clients", {{{"clientId", ""}}}}}}})),
            "CLIENT_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("case_set_clients", {{"input", {{"caseId", "nope"}, {"clients", {{{"clientId", a}}}}}}})),
            "CASE_NOT_FOUND");
}

// Archives a case that has an opponent, tries every command that would change its content, and
// then restores it. Archiving and restoring can both be repeated without an error.
TEST(CaseCommands, ArchivedCasesAreReadOnlyUntilRestored) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string id = make_case(h, "K-1", {a});
  // The opponent's own texts are cleaned like those of a case: the name loses its outer spaces and
  // the blank phone becomes null.
  Reply opp = h.call("case_add_opponent", {{"input", {{"caseId", id}, {"fullName", " Omar "}, {"phone", "  "}}}});
  ASSERT_TRUE(opp.ok) << opp.value.dump();
  EXPECT_EQ(opp.value, ojson::parse(R"({"id":")" + opp.value["id"].get<std::string>() + R"(","caseId":")" + id +
                                    R"(","fullName":"Omar","legalCapacity":null,"lawyerName":null,"phone":null,)"
                                    R"("address":null,"notes":null})"));
  const std::string opp_id = opp.value["id"];

  Reply first = h.call("case_archive", {{"id", id}});
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(first.value["archivedAt"].is_string());
  // Archiving again succeeds and may move archivedAt forward, but not back. The opponent recorded
  // before is still in the reply.
  Reply second = h.call("case_archive", {{"id", id}});
  ASSERT_TRUE(second.ok);
  EXPECT_GE(second.value["archivedAt"].get<std::string>(), first.value["archivedAt"].get<std::string>());
  EXPECT_EQ(second.value["opponents"].size(), 1u);

  ojson upd = case_input("K-1", {a});
  upd["id"] = id;
  // The two commands that name only an opponent must find its case to see that it is archived. The
  // empty client list answers CASE_ARCHIVED and not CASE_MUST_HAVE_CLIENT, so the archive check
  // comes first.
  const std::vector<std::pair<std::string, ojson>> writes = {
      {"case_update", {{"input", upd}}},
      {"case_set_clients", {{"input", {{"caseId", id}, {"clients", ojson::array()}}}}},
      {"case_add_opponent", {{"input", {{"caseId", id}, {"fullName", "X"}}}}},
      {"case_update_opponent", {{"input", {{"id", opp_id}, {"fullName", "X"}}}}},
      {"case_remove_opponent", {{"id", opp_id}}},
  };
  for (const auto& [cmd, args] : writes) EXPECT_EQ(error_code(h.call(cmd, args)), "CASE_ARCHIVED") << cmd;
  // Still found by the search and by the list that asks for archived cases.
  EXPECT_EQ(search_ids(h, "k-1").size(), 1u);
  // The plain list leaves the archived case out; the next call asks for archived cases and gets it
  // back.
  EXPECT_EQ(h.call("case_list", {{"input", ojson::object()}}).value.size(), 0u);
  EXPECT_EQ(h.call("case_list", {{"input", {{"includeArchived", true}}}}).value.size(), 1u);

  Reply restored = h.call("case_restore", {{"id", id}});
  ASSERT_TRUE(restored.ok);
  EXPECT_EQ(restored.value["archivedAt"], nullptr);
  // The case is already active at this point, so restoring it again is a success and not an error.
  EXPECT_TRUE(h.call("case_restore", {{"id", id}}).ok);
  EXPECT_EQ(error_code(h.call("case_archive", {{"id", "nope"}})), "CASE_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("case_restore", {{"id", "nope"}})), "CASE_NOT_FOUND");
}

// Adds three opponents, renames the first and removes the second, then checks that the others keep
// their places and that the case's own timestamp has not moved.
TEST(CaseCommands, OpponentsKeepTheirOrderAndLeaveTheCaseAlone) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string id = make_case(h, "K-1", {a});
  const ojson before = h.call("case_get", {{"id", id}}).value;
  std::vector<std::string> ids;
  // The names are deliberately out of alphabetical order, so the final check can tell insertion
  // order from sorting by name.
  for (const char* name : {"Zed", "Amr", "Lina"}) {
    Reply r = h.call("case_add_opponent", {{"input", {{"caseId", id}, {"fullName", name}}}});
    ASSERT_TRUE(r.ok);
    ids.push_back(r.value["id"]);
  }
  // Renames the first opponent; it must still be first afterwards, so an update may not act as a
  // removal followed by an add.
  Reply upd = h.call("case_update_opponent",
                     {{"input", {{"id", ids[0]}, {"fullName", "Zed 2"}, {"lawyerName", " Hany "}}}});
  ASSERT_TRUE(upd.ok);
  EXPECT_EQ(upd.value["lawyerName"], "Hany");
  EXPECT_EQ(upd.value["caseId"], id);
  ASSERT_TRUE(h.call("case_remove_opponent", {{"id", ids[1]}}).ok);
  // A second removal finds no row. A missing opponent is reported with the same code as a missing
  // case.
  EXPECT_EQ(h.call("case_remove_opponent", {{"id", ids[1]}}).value["code"], "CASE_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("case_update_opponent", {{"input", {{"id", "nope"}, {"fullName", "X"}}}})),
            "CASE_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("case_add_opponent", {{"input", {{"caseId", "nope"}, {"fullName", "X"}}}})),
            "CASE_NOT_FOUND");
  const ojson after = h.call("case_get", {{"id", id}}).value;
  // Adding, updating and removing opponents all leave updatedAt of the case as it was, so that
  // field does not tell whether the opponents changed.
  EXPECT_EQ(after["updatedAt"], before["updatedAt"]);
  ASSERT_EQ(after["opponents"].size(), 2u);
  EXPECT_EQ(after["opponents"][0]["fullName"], "Zed 2");
  EXPECT_EQ(after["opponents"][1]["fullName"], "Lina");
  // The list search matches an opponent's name.
  EXPECT_EQ(h.call("case_list", {{"input", {{"query", "lina"}}}}).value.size(), 1u);
}

// Builds four cases whose creation order, text order and natural order all differ, then runs one
// filter at a time against them.
TEST(CaseCommands, ListFiltersAndSortsActiveFirstInNaturalOrder) {
  Harness h;
  init_vault(h);
  // A company name holding the Arabic comma the old list split on.
  const std::string company = make_client(h, "C-1", "شركة النيل، فرع الجيزة");
  const std::string b = make_client(h, "C-2", "Badr");
  // Created as 10, 2, 1, 0 and expected as 1, 2, 10: plain text order would put 10 before 2. Case
  // 0 has the lowest number but is archived, so it comes after the active ones.
  const std::string k10 = make_case(h, "10", {company, b}, {{"circuitName", "الدائرة ٥"}});
  const std::string k2 = make_case(h, "2", {b}, {{"caseType", "مدني_خاص"}, {"status", "SUSPENDED"}});
  const std::string k1 = make_case(h, "1", {company});
  const std::string old = make_case(h, "0", {b});
  ASSERT_TRUE(h.call("case_archive", {{"id", old}}).ok);
  // The hearings of case 10 are chosen so that each wrong rule gives another date: the earliest of
  // all is 2019 but completed, and the latest scheduled is 2030. The earliest scheduled one,
  // 2020-01-05, is expected even though it is in the past.
  run_sql(h, "INSERT INTO hearings (id, case_id, hearing_date, status, created_at, updated_at) VALUES "
             "('a0000000-0000-4000-8000-000000000001', '" + k10 + "', '2020-01-05', 'SCHEDULED', 'n', 'n'), "
             "('a0000000-0000-4000-8000-000000000002', '" + k10 + "', '2019-01-05', 'COMPLETED', 'n', 'n'), "
             "('a0000000-0000-4000-8000-000000000003', '" + k10 + "', '2030-01-05', 'SCHEDULED', 'n', 'n')");

  // Returns the ids in list order, so the comparisons below check filter and sorting together. It
  // uses EXPECT because ASSERT needs a function that returns void.
  auto ids = [&](const ojson& input) {
    Reply r = h.call("case_list", {{"input", input}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    std::vector<std::string> out;
    for (const auto& row : r.value) out.push_back(row["id"]);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(ojson::object()), (V{k1, k2, k10}));
  EXPECT_EQ(ids({{"includeArchived", true}}), (V{k1, k2, k10, old}));
  // An array is read by position. Three elements are enough for the four fields, as the last may
  // be left out, while two are rejected in the argument table.
  EXPECT_EQ(ids(ojson::array({nullptr, nullptr, nullptr})), (V{k1, k2, k10}));
  EXPECT_EQ(ids({{"status", "SUSPENDED"}}), (V{k2}));
  // An empty status is a real filter that matches no case, whereas a blank query counts as no
  // filter at all.
  EXPECT_EQ(ids({{"status", ""}}), V{});
  EXPECT_EQ(ids({{"clientId", company}}), (V{k1, k10}));
  EXPECT_EQ(ids({{"query", "   "}}), (V{k1, k2, k10}));
  EXPECT_EQ(ids({{"query", "ـــ"}}), (V{k1, k2, k10}));  // tatweel only folds away: matches everything
  // Query and stored text are folded alike: the circuit is stored with ة and ٥, and the query with
  // ه and 5 still finds it.
  EXPECT_EQ(ids({{"query", "الدائره 5"}}), (V{k10}));
  // As a LIKE wildcard the underscore would match any character and so return more cases; taken
  // literally it occurs only in the case type of case 2.
  EXPECT_EQ(ids({{"query", "_"}}), (V{k2}));  // literal, no wildcard
  // Folding does not cross scripts: the Arabic spelling of the name does not find Badr, while
  // upper-case BADR does, through the client's name.
  EXPECT_EQ(ids({{"query", "بدر"}}), V{});
  EXPECT_EQ(ids({{"query", "BADR"}, {"includeArchived", true}}), (V{k2, k10, old}));

  Reply r = h.call("case_list", {{"input", {{"clientId", b}}}});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.value.size(), 2u);
  // Index 1 is case 10, after case 2. It has two clients although the filter names just one, which
  // the check of clientNames below depends on.
  const ojson& row = r.value[1];
  EXPECT_EQ(row["id"], k10);
  std::vector<std::string> keys;
  for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (V{"id", "internalNumber", "officialNumber", "officialYear", "judicialYear", "status", "clientNames",
                     "archivedAt", "courtName", "nextHearingDate"}));
  // Every client of the case, each name whole.
  std::vector<std::string> names = row["clientNames"].get<V>();
  // Sorted here because the test promises only which names are present, not their order within the
  // row.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (V{"Badr", "شركة النيل، فرع الجيزة"}));
  EXPECT_EQ(row["nextHearingDate"], "2020-01-05");
  // Case 2 has no hearings, and the field is then null, not left out.
  EXPECT_EQ(r.value[0]["nextHearingDate"], nullptr);
}

// Only a missing row is NOT_FOUND: a statement that fails (a damaged page, an
// I/O error) is OPERATION_FAILED, never "the case was archived or removed".
TEST(CaseCommands, ADamagedDatabaseIsAFailureNotAMissingRecord) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Aya");
  const std::string id = make_case(h, "K-1", {a});
  // Many rows so that the tables' pages are not the schema's.
  for (int i = 0; i < 60; ++i) make_client(h, "F-" + std::to_string(i), std::string(300, 'x') + std::to_string(i));
  // Zero means that the table was not found; the assertions after the lookup catch that before
  // anything is written to the file.
  std::int64_t cases_page = 0;
  std::int64_t clients_page = 0;
  {
    // A separate connection reads where the two tables start. The inner block ends its life before
    // the file is overwritten below.
    auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", testing::data_key_of(h.data_dir()));
    ASSERT_TRUE(conn.ok());
    auto st = conn->prepare("SELECT name, rootpage FROM sqlite_master WHERE name IN ('cases', 'clients')");
    ASSERT_TRUE(st.ok());
    while (st->step().value()) {
      (st->column_text(0) == "cases" ? cases_page : clients_page) = st->column_int64(1);
    }
  }
  // Page 1 holds the schema in SQLite. Damaging it would break the database as a whole rather than
  // reads of these two tables, so both roots must lie beyond it.
  ASSERT_GT(cases_page, 1);
  ASSERT_GT(clients_page, 1);
  const std::filesystem::path file = h.data_dir() / "tavrilo.sqlite";
  // Overwrites 64 bytes inside one page. SQLite counts pages from 1, so with 4096-byte pages page
  // 3 starts at 8192 and the write lands at 8292. Opening with both in and out keeps the rest of
  // the file; out alone would empty it.
  auto damage = [&](std::int64_t page) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((page - 1) * 4096 + 100);
    const std::string junk(64, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  };
  damage(cases_page);
  damage(clients_page);
  // All ids here belong to rows that were stored, so a not-found code would be a false statement.
  // The calls cover reads and writes on both damaged tables.
  const std::vector<std::pair<std::string, ojson>> calls = {
      {"case_add_opponent", {{"input", {{"caseId", id}, {"fullName", "Omar"}}}}},
      {"case_set_clients", {{"input", {{"caseId", id}, {"clients", {{{"clientId", a}}}}}}}},
      {"case_get", {{"id", id}}},
      {"client_get", {{"id", a}}},
      {"client_archive", {{"id", a}}},
  };
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "OPERATION_FAILED") << cmd;
}

}  // namespace
}  // namespace tavrilo
