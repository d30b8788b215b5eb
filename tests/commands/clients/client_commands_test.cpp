// The client commands through the dispatcher, against a real vault.
#include <gtest/gtest.h>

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

// Wraps the fields in the "input" object that the create and update commands take. Entries of
// extra are assigned by key after the two named fields, so an entry with the same key would
// replace one of them. Update tests reuse the result and add "id" inside "input" afterwards.
ojson create_input(const std::string& number, const std::string& name, const ojson& extra = ojson::object()) {
  ojson in = {{"internalNumber", number}, {"fullName", name}};
  for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
  return {{"input", in}};
}

TEST(ClientCommands, ArgumentRejectionsComeFirstAndInTheirOrder) {
  // Each row holds a command, an argument name, the arguments sent and the exact rejection text.
  // Some rows break two rules at once to pin which one is reported: with nationalId 5 and email 6
  // the text names 6, although nationalId is written first and internalNumber is missing
  // altogether. The array rows pin the accepted lengths: six elements are too few for a create and
  // nine too many, while an update already fails with seven.
  const std::vector<testing::ArgumentRejection> table = {
      {"client_create", "input", ojson::object(), "command client_create missing required key input"},
      {"client_create", "input", {{"input", "x"}}, "invalid type: string \"x\", expected struct ClientCreateInput"},
      {"client_create", "input", {{"input", ojson::object()}}, "missing field `internalNumber`"},
      {"client_create", "input", {{"input", {{"internalNumber", "1"}}}}, "missing field `fullName`"},
      {"client_create", "input", {{"input", {{"internalNumber", "1"}, {"fullName", "A"}, {"confirmDuplicate", nullptr}}}},
       "invalid type: null, expected a boolean"},
      {"client_create", "input", {{"input", {{"nationalId", 5}, {"email", 6}}}},
       "invalid type: integer `6`, expected a string"},
      {"client_create", "input", {{"input", ojson::array({"1", "A", nullptr, nullptr, nullptr, nullptr})}},
       "invalid length 6, expected struct ClientCreateInput with 8 elements"},
      {"client_create", "input",
       {{"input", ojson::array({"1", "A", nullptr, nullptr, nullptr, nullptr, nullptr, false, 1})}},
       "invalid length 9, expected fewer elements in array"},
      {"client_update", "input", {{"input", ojson::object()}}, "missing field `id`"},
      {"client_update", "input",
       {{"input", ojson::array({"i", "1", "A", nullptr, nullptr, nullptr, nullptr})}},
       "invalid length 7, expected struct ClientUpdateInput with 8 elements"},
      {"client_list", "input", ojson::object(), "command client_list missing required key input"},
      {"client_list", "input", {{"input", ojson::array()}},
       "invalid length 0, expected struct ClientListInput with 2 elements"},
      {"client_list", "input", {{"input", {{"includeArchived", "yes"}}}},
       "invalid type: string \"yes\", expected a boolean"},
      {"client_get", "id", {{"id", 5}}, "invalid type: integer `5`, expected a string"},
      {"client_archive", "id", ojson::object(), "command client_archive missing required key id"},
      {"client_restore", "id", {{"id", nullptr}}, "invalid type: null, expected a string"},
      {"search_global", "query", ojson::object(), "command search_global missing required key query"},
      {"search_global", "query", {{"query", nullptr}}, "invalid type: null, expected a string"},
  };
  testing::expect_rejected_in_every_state(table);
}

// The vault is locked first, so getting VALIDATION_FAILED instead of APP_LOCKED proves that the
// blank check runs before the session is looked at.
TEST(ClientCommands, BlankInputIsRefusedBeforeTheSession) {
  Harness h;
  init_vault(h);
  ASSERT_TRUE(h.call("app_lock").ok);
  // One pair has a blank number, the other a blank name. The name mixes a tab, a space and a
  // no-break space (U+00A0), so a trim that knows only ASCII whitespace would let it through.
  for (const auto& [number, name] : std::vector<std::pair<std::string, std::string>>{{" ", "A"}, {"1", "\t \u00a0"}}) {
    EXPECT_EQ(error_code(h.call("client_create", create_input(number, name))), "VALIDATION_FAILED");
    ojson upd = create_input(number, name);
    upd["input"]["id"] = "x";
    EXPECT_EQ(error_code(h.call("client_update", upd)), "VALIDATION_FAILED");
  }
  // From here the input is well formed, which leaves the session state as the only reason to
  // refuse. The id "x" belongs to no client, yet the expected answer is APP_LOCKED and not
  // CLIENT_NOT_FOUND, so the lock is tested before any lookup.
  ojson upd = create_input("1", "A");
  upd["input"]["id"] = "x";
  const std::vector<std::pair<std::string, ojson>> calls = {
      {"client_create", create_input("1", "A")},
      {"client_update", upd},
      {"client_get", {{"id", "x"}}},
      {"client_list", {{"input", ojson::object()}}},
      {"client_archive", {{"id", "x"}}},
      {"client_restore", {{"id", "x"}}},
      {"search_global", {{"query", "x"}}},
      {"search_rebuild_index", ojson::object()},
  };
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "APP_LOCKED") << cmd;
  // The vault is still locked while this guard is held, so the same calls changing from APP_LOCKED
  // to OPERATION_BUSY shows that a running operation is reported ahead of the lock. The guard has
  // to stay alive through the loop below.
  auto guard = h.state().begin_operation();
  ASSERT_TRUE(guard.ok());
  for (const auto& [cmd, args] : calls) EXPECT_EQ(error_code(h.call(cmd, args)), "OPERATION_BUSY") << cmd;
}

TEST(ClientCommands, CreateFoldsTrimsAndKeepsTheRest) {
  Harness h;
  init_vault(h);
  // Each field shows a different treatment. The number is folded and trimmed (" ١٢٣ " becomes
  // "123") and the name is only trimmed. The phone has its digits folded but keeps its outer
  // spaces and dash, the email is kept as typed, an empty nationalId stays "" and does not turn
  // into null, and the unknown key is ignored.
  Reply r = h.call("client_create", create_input(" ١٢٣ ", "  منى عادل ",
                                                 {{"nationalId", ""}, {"primaryPhone", " ٠١٠-١٢٣ "},
                                                  {"email", " a@b.eg "}, {"unknown", ojson::array()}}));
  ASSERT_TRUE(r.ok) << r.value.dump();
  const ojson& c = r.value;
  // The id and the creation time differ on every run, so they are copied from the reply into the
  // expected text. Using createdAt for updatedAt as well asserts that a new client has the two
  // equal.
  EXPECT_EQ(c, ojson::parse(R"({"id":")" + c["id"].get<std::string>() +
                            R"(","internalNumber":"123","fullName":"منى عادل","nationalId":"","primaryPhone":" 010-123 ",)"
                            R"("email":" a@b.eg ","address":null,"notes":null,"archivedAt":null,"createdAt":")" +
                            c["createdAt"].get<std::string>() + R"(","updatedAt":")" +
                            c["createdAt"].get<std::string>() + R"("})"));
  EXPECT_EQ(h.call("client_get", {{"id", c["id"]}}).value, c);
  EXPECT_EQ(error_code(h.call("client_get", {{"id", "nope"}})), "CLIENT_NOT_FOUND");
  // The number is unique across active and archived clients, compared after folding.
  ASSERT_TRUE(h.call("client_archive", {{"id", c["id"]}}).ok);
  // The name differs and confirmDuplicate is set, so only the number can be refused: confirming a
  // probable duplicate does not lift the uniqueness rule.
  EXPECT_EQ(error_code(h.call("client_create", create_input("123", "Other", {{"confirmDuplicate", true}}))),
            "CLIENT_NUMBER_TAKEN");
  // The array form: seven elements suffice.
  Reply arr = h.call("client_create", {{"input", ojson::array({"9", "Array Form", nullptr, nullptr, nullptr, nullptr,
                                                                nullptr})}});
  // The element left out is the eighth, the confirmDuplicate flag, which may be absent. The
  // six-element row in the rejection table is the other side of this limit.
  ASSERT_TRUE(arr.ok) << arr.value.dump();
}

TEST(ClientCommands, TheDuplicateWarningFoldsNamesAndPhones) {
  Harness h;
  init_vault(h);
  // Stored with a shadda, a bare alef and Arabic-Indic digits. The client is archived next, so the
  // matches below also show that archived clients still raise the warning.
  const std::string shadda = make_client(h, "C-1", "محمّد احمد", {{"primaryPhone", "٠١٠ ١٢٣٤ ٥٦٧٨"}});
  ASSERT_TRUE(h.call("client_archive", {{"id", shadda}}).ok);
  const std::string hamza = make_client(h, "C-2", "أحمد");
  make_client(h, "C-3", "Nobody", {{"primaryPhone", "n/a"}});

  // This name drops the shadda and adds a hamza, yet matches the first client. The details list
  // that client alone: "أحمد" is only part of the typed name, so names are compared whole. A
  // refused create stores nothing, which is why C-4 can be used again in the calls that follow.
  Reply dup = h.call("client_create", create_input("C-4", "محمد أحمد"));
  EXPECT_EQ(error_code(dup), "CLIENT_PROBABLE_DUPLICATE");
  EXPECT_EQ(dup.value["details"],
            ojson::parse(R"([{"id":")" + shadda + R"(","fullName":"محمّد احمد","primaryPhone":"010 1234 5678"}])"));
  EXPECT_EQ(dup.value["message"], "يوجد موكل مشابه محتمل بالفعل.");

  Reply alef = h.call("client_create", create_input("C-4", "  احمد "));
  EXPECT_EQ(error_code(alef), "CLIENT_PROBABLE_DUPLICATE");
  EXPECT_EQ(alef.value["details"][0]["id"], hamza);
  // Here the alef carries its hamza below and the letters carry vowel marks; both are folded away
  // before the comparison.
  EXPECT_EQ(error_code(h.call("client_create", create_input("C-4", "إِحمَد"))), "CLIENT_PROBABLE_DUPLICATE");

  // Another name with the same digits of the phone, typed another way.
  Reply phone = h.call("client_create", create_input("C-4", "Someone", {{"primaryPhone", "010-1234-5678"}}));
  EXPECT_EQ(error_code(phone), "CLIENT_PROBABLE_DUPLICATE");
  // Both phones reduce to the digits 01012345678, so spaces against dashes make no difference, and
  // the unrelated name does not prevent the match.
  EXPECT_EQ(phone.value["details"][0]["id"], shadda);
  // A phone without digits never matches by phone.
  EXPECT_TRUE(h.call("client_create", create_input("C-5", "Other", {{"primaryPhone", "none"}})).ok);
  // Confirmed: created all the same; the update never warns.
  Reply confirmed = h.call("client_create", create_input("C-6", "محمد أحمد", {{"confirmDuplicate", true}}));
  ASSERT_TRUE(confirmed.ok);
  // The new name equals that of C-2, which would trigger the warning on a create.
  ojson upd = create_input("C-6", "أحمد");
  upd["input"]["id"] = confirmed.value["id"];
  EXPECT_TRUE(h.call("client_update", upd).ok);
}

TEST(ClientCommands, UpdateReplacesEveryFieldAndKeepsTheRecordsState) {
  Harness h;
  init_vault(h);
  Reply created = h.call("client_create", create_input("C-1", "Aya", {{"email", "a@b"}, {"notes", "n"}}));
  ASSERT_TRUE(created.ok);
  const std::string id = created.value["id"];
  make_client(h, "C-2", "Badr");
  ASSERT_TRUE(h.call("client_archive", {{"id", id}}).ok);
  // The number folds and trims to C-1, which this client already holds, so a record must not count
  // as a conflict with itself. Email and notes are left out on purpose: an update replaces the
  // whole record, and the checks below expect both as null.
  ojson upd = create_input(" C-١ ", "Aya Nour");
  upd["input"]["id"] = id;
  Reply r = h.call("client_update", upd);
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value["internalNumber"], "C-1");
  EXPECT_EQ(r.value["email"], nullptr);
  EXPECT_EQ(r.value["notes"], nullptr);
  // The client was archived before the update, and editing it must not restore it.
  EXPECT_TRUE(r.value["archivedAt"].is_string());
  EXPECT_EQ(r.value["createdAt"], created.value["createdAt"]);
  upd["input"]["internalNumber"] = "C-2";
  EXPECT_EQ(error_code(h.call("client_update", upd)), "CLIENT_NUMBER_TAKEN");
  // The number also moves to the free C-9, so the unknown id is the only thing left to refuse.
  upd["input"]["id"] = "nope";
  upd["input"]["internalNumber"] = "C-9";
  EXPECT_EQ(error_code(h.call("client_update", upd)), "CLIENT_NOT_FOUND");
  Reply restored = h.call("client_restore", {{"id", id}});
  ASSERT_TRUE(restored.ok);
  EXPECT_EQ(restored.value["archivedAt"], nullptr);
  EXPECT_EQ(error_code(h.call("client_archive", {{"id", "nope"}})), "CLIENT_NOT_FOUND");
  EXPECT_EQ(error_code(h.call("client_restore", {{"id", "nope"}})), "CLIENT_NOT_FOUND");
}

TEST(ClientCommands, ListSearchesNumbersNamesAndPhoneDigitsInNaturalOrder) {
  Harness h;
  init_vault(h);
  const std::string c10 = make_client(h, "A-7", "Client 10", {{"primaryPhone", "٠١٢ ٣٤"}});
  const std::string c2 = make_client(h, "A-12", "Client 2");
  const std::string old = make_client(h, "A-8", "Client 3");
  ASSERT_TRUE(h.call("client_archive", {{"id", old}}).ok);
  // Returns the ids in the order of the reply, so the comparisons below check the sorting as well
  // as the filter.
  auto ids = [&](const ojson& input) {
    Reply r = h.call("client_list", {{"input", input}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    V out;
    for (const auto& row : r.value) out.push_back(row["id"]);
    return out;
  };
  EXPECT_EQ(ids(ojson::object()), (V{c2, c10}));
  // Rows follow the name in natural order: Client 2, Client 3, Client 10. Plain text order would
  // put Client 10 first, and ordering by number would give A-7, A-8, A-12, which is the reverse of
  // what is expected.
  EXPECT_EQ(ids({{"includeArchived", true}}), (V{c2, old, c10}));
  // In the array form the query comes first and includeArchived second. A null query filters
  // nothing, and neither does the blank one on the next line, which also leaves out the second
  // element.
  EXPECT_EQ(ids(ojson::array({nullptr, true})), (V{c2, old, c10}));
  EXPECT_EQ(ids(ojson::array({"  "})), (V{c2, c10}));
  EXPECT_EQ(ids({{"query", "12"}}), (V{c2}));        // the number; two digits do not look at phones
  EXPECT_EQ(ids({{"query", "012"}}), (V{c10}));      // three digits also match the phone's digits
  // The stored phone is "012 34", so the folded query 0123 matches only because the space is
  // dropped before comparing.
  EXPECT_EQ(ids({{"query", "٠١٢٣"}}), (V{c10}));
  // The words are matched separately and without regard to case: "a-7" is found in the number and
  // "CLIENT" in the name.
  EXPECT_EQ(ids({{"query", "a-7 CLIENT"}}), (V{c10}));
  Reply row = h.call("client_list", {{"input", {{"query", "client 10"}}}});
  // A list row carries just these five fields, fewer than the full record that create and get
  // return.
  EXPECT_EQ(row.value[0], ojson::parse(R"({"id":")" + c10 +
                                       R"(","internalNumber":"A-7","fullName":"Client 10","primaryPhone":"012 34","archivedAt":null})"));
}

// A client saved as أحمد is found however the name or phone is typed.
TEST(ClientCommands, ArabicFoldingEndToEnd) {
  Harness h;
  init_vault(h);
  const std::string id = make_client(h, "C-1", "أحمد", {{"primaryPhone", "010 1234-5678"}});
  // The spellings cover a bare alef, vowel marks, a hamza below, and a wasla with stretched
  // letters. The digits come as Arabic-Indic, as a Persian prefix, and as "1234-56", whose digits
  // 123456 lie in the middle of 01012345678. Global search and the client list must both find the
  // client for each one.
  for (const std::string q : {"احمد", "أَحْمَد", "إحمد", "  ٱحمـــد ", "٠١٠١٢٣٤٥٦٧٨", "۰۱۰۱۲", "1234-56"}) {
    EXPECT_EQ(search_ids(h, q), V{id}) << q;
    EXPECT_EQ(h.call("client_list", {{"input", {{"query", q}}}}).value.size(), 1u) << q;
  }
  // Folding must not go too far: this name differs from the stored one in its first letter and has
  // to find nothing.
  EXPECT_TRUE(search_ids(h, "محمد").empty());
}

// Renaming a client rewrites, in the same transaction, every entry that names
// it: the client's own, its cases' and its powers of attorney's.
TEST(ClientCommands, ARenameReachesEveryEntryThatNamesTheClient) {
  Harness h;
  init_vault(h);
  const std::string a = make_client(h, "C-1", "Old Name");
  const std::string b = make_client(h, "C-2", "Other");
  // This case names both clients, while K-2 names only the second. That lets the last check tell
  // whether rewriting the entry for one client keeps the other's name in it.
  const std::string kase = make_case(h, "K-1", {a, b});
  const std::string other_case = make_case(h, "K-2", {b});
  testing::run_sql(h,
                   "INSERT INTO powers_of_attorney (id, internal_sequence, created_at, updated_at) VALUES "
                   "('b0000000-0000-4000-8000-000000000001', 'P-1', 'n', 'n');"
                   "INSERT INTO power_of_attorney_clients (power_of_attorney_id, client_id, created_at) VALUES "
                   "('b0000000-0000-4000-8000-000000000001', '" + a + "', 'n');");
  // The power of attorney was inserted directly with SQL and not through a command, so the index
  // is rebuilt to bring its entry in before the rename.
  ASSERT_TRUE(h.call("search_rebuild_index").ok);
  EXPECT_EQ(search_ids(h, "old name"), (V{kase, a, "b0000000-0000-4000-8000-000000000001"}));

  ojson upd = create_input("C-1", "New Name");
  upd["input"]["id"] = a;
  ASSERT_TRUE(h.call("client_update", upd).ok);
  // No rebuild is called after the update, so the update itself must have rewritten all three
  // entries. The empty result for the old name shows that the former text was replaced and not
  // merely added to.
  EXPECT_EQ(search_ids(h, "new name"), (V{kase, a, "b0000000-0000-4000-8000-000000000001"}));
  EXPECT_TRUE(search_ids(h, "old name").empty());
  EXPECT_EQ(search_ids(h, "other"), (V{kase, other_case, b}));
}

}  // namespace
}  // namespace tavrilo
