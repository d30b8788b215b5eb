// The search index and the global search through the dispatcher.
#include <gtest/gtest.h>

#include <map>

#include "db/database.h"
#include "services/search_service.h"
#include "support/records_fixture.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

using testing::error_code;
using testing::Harness;
using testing::init_vault;
using testing::make_case;
using testing::make_client;
using testing::search_ids;
using V = std::vector<std::string>;

constexpr const char* kPoaId = "b0000000-0000-4000-8000-000000000001";

db::Connection open_vault(Harness& h) {
  auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", testing::data_key_of(h.data_dir()));
  EXPECT_TRUE(conn.ok());
  return std::move(conn).value();
}

// Every entry without its time: kind/id -> [title, subtitle, text].
std::map<std::string, V> entries(Harness& h) {
  db::Connection conn = open_vault(h);
  auto st = conn.prepare("SELECT entity_type, entity_id, title, coalesce(subtitle, '<null>'), normalized_text "
                         "FROM search_index");
  EXPECT_TRUE(st.ok());
  std::map<std::string, V> out;
  while (st->step().value())
    out[st->column_text(0) + "/" + st->column_text(1)] = {st->column_text(2), st->column_text(3), st->column_text(4)};
  return out;
}

// Every entry carries one time, a rebuild's, and none the damaged rows' "n".
void expect_one_rebuild_stamp(Harness& h) {
  db::Connection conn = open_vault(h);
  auto stamps = conn.prepare("SELECT count(DISTINCT updated_at), min(updated_at) FROM search_index");
  ASSERT_TRUE(stamps.ok());
  ASSERT_TRUE(stamps->step().value());
  EXPECT_EQ(stamps->column_int64(0), 1);
  EXPECT_NE(stamps->column_text(1), "n");
}

// The exact text of each kind's entry, and the rebuild at unlock writes the
// very entries the single writers wrote.
TEST(SearchIndex, GoldenEntriesAndTheRebuildAgreesWithTheWriters) {
  Harness h;
  init_vault(h);
  const std::string ahmad =
      make_client(h, "C-٧", "  أحمد   محمّد ", {{"primaryPhone", " ٠١٠ 12-34"}, {"email", "x@y"}});
  const std::string badr = make_client(h, "C-8", "Badr");
  const std::string bare = make_client(h, "C-9", "No Phone");
  const std::string kase = make_case(h, " ق-٥ ", {ahmad, badr},
                                     {{"officialNumber", "١٢٣"}, {"officialYear", 2024}, {"courtName", "محكمة الجيزة"},
                                      {"circuitName", "not indexed"}});
  const std::string lonely = make_case(h, "K-2", {bare});
  ASSERT_TRUE(h.call("case_set_clients", {{"input", {{"caseId", lonely}, {"clients", {{{"clientId", badr}}}}}}}).ok);
  testing::run_sql(h, std::string("INSERT INTO powers_of_attorney (id, internal_sequence, official_number, "
                                  "notary_office, created_at, updated_at) VALUES ('") +
                          kPoaId + "', 'ت-1', '55/ب', 'مكتب شبرا', 'n', 'n');"
                                   "INSERT INTO power_of_attorney_clients VALUES ('" + kPoaId + "', '" + ahmad +
                          "', 'n'), ('" + kPoaId + "', '" + badr + "', 'n');");
  {
    db::Connection conn = open_vault(h);
    PowerOfAttorneySearchSource poa{kPoaId, "ت-1", "55/ب", "مكتب شبرا", {"Badr", "أحمد   محمّد"}};
    ASSERT_TRUE(index_power_of_attorney(conn, poa, db::format_timestamp_now()).ok());
  }
  const auto written = entries(h);
  ASSERT_EQ(written.size(), 6u);
  EXPECT_EQ(written.at("CLIENT/" + ahmad), (V{"أحمد   محمّد", " 010 12-34", "c-7 احمد محمد 010 12-34 0101234"}));
  EXPECT_EQ(written.at("CLIENT/" + bare), (V{"No Phone", "<null>", "c-9 no phone"}));
  EXPECT_EQ(written.at("CASE/" + kase), (V{"ق-5", "123", "ق-5 123 2024 محكمه الجيزه badr احمد محمد"}));
  EXPECT_EQ(written.at("CASE/" + lonely), (V{"K-2", "<null>", "k-2 badr"}));
  EXPECT_EQ(written.at(std::string("POWER_OF_ATTORNEY/") + kPoaId), (V{"ت-1", "55/ب", "ت-1 55/ب مكتب شبرا badr احمد محمد"}));

  ASSERT_TRUE(h.call("app_lock").ok);
  testing::run_sql(h, "DELETE FROM search_index");
  ASSERT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
  EXPECT_EQ(entries(h), written);
  Reply rebuilt = h.call("search_rebuild_index", {{"ignored", 1}});
  ASSERT_TRUE(rebuilt.ok);
  EXPECT_EQ(rebuilt.value, ojson::parse(R"({"indexedCount":6})"));
  EXPECT_EQ(entries(h), written);
}

// The rebuild works over the index as it stands: whatever the index held
// before (an entry of a record gone, a missing entry, a stale title under the
// right text, a stale text), it ends holding the writers' entries alone, all
// stamped with the rebuild's time.
TEST(SearchIndex, ARebuildRepairsWhateverTheIndexHeld) {
  Harness h;
  init_vault(h);
  const std::string ahmad = make_client(h, "C-1", "أحمد");
  const std::string badr = make_client(h, "C-2", "Badr");
  const std::string kase = make_case(h, "K-1", {ahmad, badr});
  const auto written = entries(h);
  ASSERT_EQ(written.size(), 3u);

  testing::run_sql(h, "INSERT INTO search_index VALUES ('CLIENT', '00000000-0000-4000-8000-00000000dead', 'Gone', "
                      "NULL, 'gone', 'n'), ('POWER_OF_ATTORNEY', '00000000-0000-4000-8000-00000000beef', 'ت-9', "
                      "NULL, 'ت-9', 'n');"
                      "DELETE FROM search_index WHERE entity_id = '" + badr + "';"
                      "UPDATE search_index SET title = 'Old', subtitle = 'x', updated_at = 'n' WHERE entity_id = '" +
                      ahmad + "';"
                      "UPDATE search_index SET normalized_text = 'stale', updated_at = 'n' WHERE entity_id = '" +
                      kase + "';");
  ASSERT_NE(entries(h), written);

  Reply rebuilt = h.call("search_rebuild_index");
  ASSERT_TRUE(rebuilt.ok);
  EXPECT_EQ(rebuilt.value, ojson::parse(R"({"indexedCount":3})"));
  EXPECT_EQ(entries(h), written);
  EXPECT_EQ(search_ids(h, "stale"), V{});
  EXPECT_EQ(search_ids(h, "Badr").size(), 2u);  // the client and the case that names it
  expect_one_rebuild_stamp(h);
}

// Each kind of damage an index can hold, put there while the vault is locked:
// the unlock's rebuild ends with the writers' entries alone, all stamped with
// its time, and a search right after the unlock finds by the true text.
TEST(SearchIndex, TheUnlockRepairsADamagedIndex) {
  struct Damage {
    const char* what;
    std::string sql;  // {A}: the client Ahmad's id, {K}: the case's
  };
  const Damage damages[] = {
      {"an entry of a record gone",
       "INSERT INTO search_index VALUES ('CLIENT', '00000000-0000-4000-8000-00000000dead', 'Gone', NULL, 'gone', 'n')"},
      {"an entry under another kind", "INSERT INTO search_index VALUES ('CASE', '{A}', 'x', NULL, 'gone', 'n')"},
      {"a missing entry", "DELETE FROM search_index WHERE entity_id = '{A}'"},
      {"a stale title under the right text", "UPDATE search_index SET title = 'Old' WHERE entity_id = '{A}'"},
      {"a subtitle where there is none", "UPDATE search_index SET subtitle = 'gone' WHERE entity_id = '{K}'"},
      {"no subtitle where there is one", "UPDATE search_index SET subtitle = NULL WHERE entity_id = '{A}'"},
      {"a stale text", "UPDATE search_index SET normalized_text = 'gone' WHERE entity_id = '{K}'"},
      {"an empty index", "DELETE FROM search_index"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    Harness h;
    init_vault(h);
    const std::string ahmad = make_client(h, "C-1", "أحمد", {{"primaryPhone", "0100"}});
    const std::string kase = make_case(h, "K-1", {ahmad});
    const auto written = entries(h);
    ASSERT_EQ(written.size(), 2u);
    ASSERT_TRUE(h.call("app_lock").ok);
    std::string sql = damage.sql;
    for (const auto& [mark, id] : {std::pair{std::string("{A}"), ahmad}, std::pair{std::string("{K}"), kase}})
      for (auto at = sql.find(mark); at != std::string::npos; at = sql.find(mark)) sql.replace(at, mark.size(), id);
    testing::run_sql(h, sql);
    ASSERT_NE(entries(h), written);

    ASSERT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
    EXPECT_EQ(search_ids(h, "احمد"), (V{kase, ahmad}));  // by kind, then title
    EXPECT_EQ(search_ids(h, "gone"), V{});
    EXPECT_EQ(entries(h), written);
    expect_one_rebuild_stamp(h);
  }
}

// A client, a case or a power of attorney changes with its search entry or not
// at all: while no entry can be written, each of their writes fails and leaves
// every record, list and entry as it stood; once entries can be written again,
// the very same writes go through.
TEST(SearchIndex, AWriteWhoseEntryCannotBeWrittenChangesNothing) {
  Harness h;
  init_vault(h);
  const std::string mona = make_client(h, "C-1", "Mona");
  const std::string badr = make_client(h, "C-2", "Badr");
  const std::string kase = make_case(h, "K-1", {mona});
  const ojson poa_in = {{"internalSequence", "P-1"}, {"clientIds", V{mona}}, {"lawyers", ojson::array()}};
  Reply poa = h.call("power_of_attorney_create", {{"input", poa_in}});
  ASSERT_TRUE(poa.ok) << poa.value.dump();
  const std::string poa_id = poa.value["id"];
  ojson poa_update = poa_in;
  poa_update["id"] = poa_id;
  poa_update["internalSequence"] = "P-2";
  ojson case_update = testing::case_input("K-1b", {mona, badr});
  case_update["id"] = kase;

  struct Write {
    const char* cmd;
    ojson args;
  };
  // Updates before archives: an archived case refuses its edits.
  const Write writes[] = {
      {"client_create", {{"input", {{"internalNumber", "C-3"}, {"fullName", "Camil"}, {"confirmDuplicate", true}}}}},
      {"client_update", {{"input", {{"id", mona}, {"internalNumber", "C-1"}, {"fullName", "Mona Renamed"}}}}},
      {"case_create", {{"input", testing::case_input("K-2", {badr})}}},
      {"case_update", {{"input", case_update}}},
      {"case_set_clients", {{"input", {{"caseId", kase}, {"clients", {{{"clientId", badr}}}}}}}},
      {"power_of_attorney_create", {{"input", {{"internalSequence", "P-3"}, {"clientIds", V{badr}},
                                               {"lawyers", ojson::array()}}}}},
      {"power_of_attorney_update", {{"input", poa_update}}},
      {"client_archive", {{"id", badr}}},
      {"case_archive", {{"id", kase}}},
      {"power_of_attorney_archive", {{"id", poa_id}}},
  };
  auto stored = [&] {
    const ojson every = {{"includeArchived", true}};
    return ojson::array({h.call("client_get", {{"id", mona}}).value, h.call("client_get", {{"id", badr}}).value,
                         h.call("case_get", {{"id", kase}}).value, h.call("power_of_attorney_get", {{"id", poa_id}}).value,
                         h.call("client_list", {{"input", every}}).value, h.call("case_list", {{"input", every}}).value,
                         h.call("power_of_attorney_list", {{"input", every}}).value});
  };
  const ojson before = stored();
  const auto entries_before = entries(h);

  testing::run_sql(h, "CREATE TRIGGER refuse_new_entry BEFORE INSERT ON search_index "
                      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;"
                      "CREATE TRIGGER refuse_changed_entry BEFORE UPDATE ON search_index "
                      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;");
  for (const auto& w : writes) {
    EXPECT_EQ(error_code(h.call(w.cmd, w.args)), "OPERATION_FAILED") << w.cmd;
    EXPECT_EQ(stored(), before) << w.cmd;
  }
  EXPECT_EQ(entries(h), entries_before);

  testing::run_sql(h, "DROP TRIGGER refuse_new_entry; DROP TRIGGER refuse_changed_entry;");
  for (const auto& w : writes) {
    Reply r = h.call(w.cmd, w.args);
    EXPECT_TRUE(r.ok) << w.cmd << " " << r.value.dump();
  }
  EXPECT_NE(stored(), before);
  // The case now lists Badr alone; the power of attorney still names Mona.
  EXPECT_EQ(search_ids(h, "Mona Renamed"), (V{mona, poa_id}));
  EXPECT_EQ(search_ids(h, "K-1b"), V{kase});
}

TEST(SearchIndex, ARebuildOfAnEmptyVaultWritesNothing) {
  Harness h;
  init_vault(h);
  EXPECT_EQ(h.call("search_rebuild_index").value, ojson::parse(R"({"indexedCount":0})"));
  EXPECT_EQ(h.call("search_global", {{"query", ""}}).value, ojson::array());
}

TEST(SearchGlobal, HitsAreOrderedByKindThenTitleAndMatchLiterally) {
  Harness h;
  init_vault(h);
  const std::string c9 = make_client(h, "N-1", "9 Nine", {{"primaryPhone", "+20 (0) 100 555"}});
  const std::string c10 = make_client(h, "N-2", "10 Ten%");
  const std::string k = make_case(h, "2024-x", {c9}, {{"officialNumber", "55"}, {"officialYear", 2024}});
  Reply all = h.call("search_global", {{"query", "  "}});
  ASSERT_TRUE(all.ok);
  ASSERT_EQ(all.value.size(), 3u);
  EXPECT_EQ(all.value[0], ojson::parse(R"({"entityType":"CASE","entityId":")" + k +
                                       R"(","title":"2024-x","subtitle":"55"})"));
  // Plain text order of titles: "10 ..." before "9 ...".
  EXPECT_EQ(all.value[1]["entityId"], c10);
  EXPECT_EQ(all.value[2]["entityId"], c9);
  EXPECT_EQ(all.value[2]["subtitle"], "+20 (0) 100 555");

  EXPECT_EQ(search_ids(h, "ten%"), V{c10});
  EXPECT_EQ(search_ids(h, "e%"), V{});
  EXPECT_EQ(search_ids(h, "_"), V{});
  EXPECT_EQ(search_ids(h, "2 0"), V{});             // two digits: the text only
  EXPECT_EQ(search_ids(h, "20 0"), (V{c9}));         // three: also the phone's digits
  EXPECT_EQ(search_ids(h, "١٠٠٥٥٥"), (V{c9}));
  EXPECT_EQ(search_ids(h, "nine 2024"), (V{k}));     // no text holds both; the year alone matches
  EXPECT_EQ(search_ids(h, "nothing at all"), V{});
}

}  // namespace
}  // namespace tavrilo
