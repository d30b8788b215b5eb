// qx-bench-records: the client, case, search, profile and settings commands
// through the dispatcher, each beside the bare SQLCipher statements it needs on
// a connection opened once and kept (as the session keeps its own), on a
// generated office (or ten offices: --stress).
//
//   build/bin/qx-bench-records [--stress] [runs]
//
// Each line gives the medians and the ratio command / bare.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/text_fold.h"
#include "case_statements.h"
#include "dispatch_harness.h"
#include "records_generator.h"
#include "repositories/case_repository.h"
#include "repositories/client_repository.h"
#include "services/search_service.h"

using namespace tavrilo;
using namespace tavrilo::bench;

namespace {

// The statements of the commands, as the repositories run them.
constexpr const char* kFindClient =
    "SELECT id, internal_number, full_name, national_id, primary_phone, email, address, notes, archived_at, "
    "created_at, updated_at FROM clients WHERE id = ?1";
constexpr const char* kProfile = "SELECT full_name, bar_number, phone, office_address FROM lawyer_profile WHERE id = 1";
constexpr const char* kSettings =
    "SELECT language, theme, date_format, week_starts_on, usage_counters_enabled, lock_timeout_minutes, "
    "keep_running_in_tray FROM app_settings WHERE id = 1";
// ESCAPE names a single backslash, doubled only for C++, so that a pattern can hold a literal % or
// _. The pattern has to be folded already, as normalized_text is.
constexpr const char* kSearch =
    "SELECT entity_type, entity_id, title, subtitle FROM search_index WHERE normalized_text LIKE ?1 ESCAPE '\\' "
    "ORDER BY entity_type, title";

}  // namespace

int main(int argc, char** argv) {
  // Taken before argv[1] is read as the run count, since the flag may stand in that place.
  const bool stress = take_flag(argc, argv, "--stress");
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  const RecordsScale scale = stress ? RecordsScale::stress() : RecordsScale::office();
  BenchBackEnd back;
  const DataKey key = back.key();
  GeneratedRecords records;
  {
    // The records go in through a connection of their own, which is gone at the end of the block,
    // before back.reopen().
    auto conn = db::open_vault_database(back.database(), key);
    if (!conn.ok()) die("open");
    records = generate_records(*conn, scale);
    // generate_records inserts nothing into search_index itself, so the entries are built here,
    // before any search is timed.
    if (!rebuild_search_index_in_transaction(*conn).ok()) die("rebuild");
  }
  back.reopen();
  std::printf("%s scale: %d clients (%d archived), %d cases (%d archived, %d opponents), %d powers of attorney\n",
              stress ? "stress" : "office", scale.clients, records.archived_clients, scale.cases,
              records.archived_cases, records.opponents, scale.powers_of_attorney);
  std::printf("runs: %d, medians\n  %-44s %12s %12s %8s\n", runs, "command", "dispatcher", "bare", "ratio");

  const auto path = back.database();
  // A case's clients with each one's current power of attorney, as the repository reads them.
  const std::string case_clients = case_clients_sql();
  const std::string case_id = records.case_ids[records.case_ids.size() / 2];
  // The search text is folded before it becomes a LIKE pattern, because it is matched against
  // normalized_text, which is folded too. This is done once, outside the timed part, so the bare
  // searches do not pay for it, while the dispatcher gets the raw query.
  const std::string q1 = db::build_like_pattern(db::normalize_search_text("م"));
  const std::string q10 = db::build_like_pattern(db::normalize_search_text("عبد الرحمن"));

  // The lists, each beside its statements stepped and its rows put in the same
  // natural order by the bare side's own sort.
  auto case_list = [&](const char* name, ojson input, const CaseListFilter& filter) {
    compare_list(name, runs, back, "case_list", {{"input", std::move(input)}},
                 [&](std::vector<std::string>* ids) { bare_case_list(kept_bare(path, key), filter, ids); });
  };
  case_list("case_list, no query", ojson::object(), {});
  case_list("case_list, with archived", {{"includeArchived", true}},
            CaseListFilter{std::nullopt, std::nullopt, std::nullopt, true});
  case_list("case_list, query \"محمد\"", {{"query", "محمد"}}, CaseListFilter{"محمد", std::nullopt, std::nullopt, false});
  case_list("case_list, the busy client's", {{"clientId", records.busy_client_id}},
            CaseListFilter{std::nullopt, std::nullopt, records.busy_client_id, false});
  // The client list is ordered by name (select_clients_sql's third column) alone.
  auto client_list = [&](const char* name, ojson input, bool include_archived) {
    SqlParameters no_params;
    // Built once, outside the timing. With no query text there is nothing to bind, which is why
    // the bare call passes an empty list of values.
    const std::string sql = select_clients_sql(std::nullopt, include_archived, no_params);
    compare_list(name, runs, back, "client_list", {{"input", std::move(input)}}, [&](std::vector<std::string>* ids) {
      std::string answer;
      // The 2 counts from zero, so it is the third column. answer is new on each run, so building
      // the rows' JSON is paid for each time.
      bare_json_in_natural_order(kept_bare(path, key), sql.c_str(), {}, NaturalListColumns{2}, answer, ids);
    });
  };
  client_list("client_list", ojson::object(), false);
  client_list("client_list, with archived", {{"includeArchived", true}}, true);
  compare("client_get", runs, [&] { back.answer("client_get", {{"id", records.busy_client_id}}); },
          [&] { bare_answer(kept_bare(path, key), kFindClient, {records.busy_client_id.c_str()}); });
  // Three statements make up one case: the row itself, its clients with their powers of attorney,
  // and its opponents, all written into one answer.
  compare("case_get", runs, [&] { back.answer("case_get", {{"id", case_id}}); },
          [&] {
            sqlite3* c = kept_bare(path, key);
            std::string answer;
            bare_json(c, kFindCase, {case_id.c_str()}, answer);
            bare_json(c, case_clients.c_str(), {case_id.c_str()}, answer);
            bare_json(c, kOpponents, {case_id.c_str()}, answer);
          });
  compare("search_global, one letter \"م\"", runs, [&] { back.answer("search_global", {{"query", "م"}}); },
          [&] { bare_answer(kept_bare(path, key), kSearch, {q1.c_str()}); });
  compare("search_global, ten letters \"عبد الرحمن\"", runs,
          [&] { back.answer("search_global", {{"query", "عبد الرحمن"}}); },
          [&] { bare_answer(kept_bare(path, key), kSearch, {q10.c_str()}); });
  compare("profile_get", runs, [&] { back.answer("profile_get"); },
          [&] { bare_answer(kept_bare(path, key), kProfile); });
  compare("settings_get", runs, [&] { back.answer("settings_get"); },
          [&] { bare_answer(kept_bare(path, key), kSettings); });
  // The same small reads alone, as the page sends one now and then: each after
  // a pause in which the command thread has gone to sleep.
  constexpr std::chrono::microseconds kLone{2000};
  compare("client_get, alone", runs, [&] { back.answer("client_get", {{"id", records.busy_client_id}}); },
          [&] { bare_answer(kept_bare(path, key), kFindClient, {records.busy_client_id.c_str()}); }, kLone);
  compare("settings_get, alone", runs, [&] { back.answer("settings_get"); },
          [&] { bare_answer(kept_bare(path, key), kSettings); }, kLone);

  // case_create with two clients: checks, insert, links, read-back, entry.
  int serial = 0;
  // Two different active clients; the list must hold at least five.
  const std::string a = records.active_client_ids[3];
  const std::string b = records.active_client_ids[4];
  compare("case_create, two clients", runs,
          [&] {
            ojson clients = {{{"clientId", a}, {"legalCapacity", "مدعي"}}, {{"clientId", b}}};
            back.call_ok("case_create", {{"input",
                                          {{"internalNumber", "B-" + std::to_string(++serial)},
                                           {"officialNumber", "77"},
                                           {"officialYear", 2026},
                                           {"courtName", "محكمة الجيزة"},
                                           {"status", "ACTIVE"},
                                           {"clients", clients}}}});
          },
          [&] {
            sqlite3* h = kept_bare(path, key);
            const std::string id = new_uuid_v4();
            const std::string number = "B-" + std::to_string(++serial);
            const std::string now = db::format_timestamp_now();
            bare_exec(h, "BEGIN");
            for (const auto& client : {a, b}) {
              bare_run(h, "SELECT archived_at IS NOT NULL FROM clients WHERE id = ?1", {client.c_str()});
            }
            // The id was made a moment ago, so no payment can refer to it and the query finds
            // nothing; it is run for its cost alone.
            bare_run(h, "SELECT DISTINCT payer_client_id FROM payments WHERE case_id = ?1", {id.c_str()});
            bare_run(h,
                     "INSERT INTO cases (id, internal_number, official_number, official_year, court_name, status, "
                     "created_at, updated_at) VALUES (?1, ?2, '77', 2026, 'محكمة الجيزة', 'ACTIVE', ?3, ?3)",
                     {id.c_str(), number.c_str(), now.c_str()});
            for (const auto& client : {a, b}) {
              bare_run(h,
                       "INSERT INTO case_clients (case_id, client_id, legal_capacity, notes, created_at, updated_at) "
                       "VALUES (?1, ?2, NULL, NULL, ?3, ?3) ON CONFLICT (case_id, client_id) DO UPDATE SET "
                       "legal_capacity = excluded.legal_capacity, notes = excluded.notes, updated_at = excluded.updated_at",
                       {id.c_str(), client.c_str(), now.c_str()});
            }
            // The read-back, placed after the writes so that it sees them: the link list, then the
            // same three reads as for case_get.
            bare_run(h, "SELECT client_id FROM case_clients WHERE case_id = ?1", {id.c_str()});
            bare_run(h, kFindCase, {id.c_str()});
            bare_run(h, case_clients.c_str(), {id.c_str()});
            bare_run(h, kOpponents, {id.c_str()});
            // For serial 5 this folds "B-5 77 2026  محكمة الجيزة". The entry goes in before
            // COMMIT, so the case and its search entry appear together.
            const std::string text = db::normalize_search_text(number + " 77 2026  محكمة الجيزة");
            bare_run(h, kUpsertSearchEntry, {"CASE", id.c_str(), number.c_str(), "77", text.c_str(), now.c_str()});
            bare_exec(h, "COMMIT");
          });

  // client_update of a client on several cases: the row, its entry, and the
  // entries of its cases and powers of attorney.
  int flip = 0;
  const std::string& busy = records.busy_client_id;
  compare("client_update, with its re-index", runs,
          [&] {
            // Fields left out here, such as the email and the notes, are the ones the bare UPDATE
            // sets to NULL.
            back.call_ok("client_update", {{"input",
                                            {{"id", busy},
                                             {"internalNumber", "BUSY-1"},
                                             {"fullName", records.busy_client_name + (++flip % 2 ? " أ" : "")},
                                             {"primaryPhone", "01001234567"}}}});
          },
          [&] {
            sqlite3* h = kept_bare(path, key);
            const std::string now = db::format_timestamp_now();
            const std::string name = records.busy_client_name + (++flip % 2 ? " أ" : "");
            bare_exec(h, "BEGIN");
            // Numbered parameters take the values by number, not by place: the id is ?1 although
            // it comes last in the text.
            bare_run(h,
                     "UPDATE clients SET internal_number = 'BUSY-1', full_name = ?2, national_id = NULL, "
                     "primary_phone = '01001234567', normalized_phone = '01001234567', email = NULL, address = NULL, "
                     "notes = NULL, updated_at = ?3 WHERE id = ?1",
                     {busy.c_str(), name.c_str(), now.c_str()});
            bare_run(h,
                     "SELECT id, internal_number, full_name, national_id, primary_phone, email, address, notes, "
                     "archived_at, created_at, updated_at FROM clients WHERE id = ?1",
                     {busy.c_str()});
            const std::string text = db::normalize_search_text("BUSY-1 " + name + " 01001234567 01001234567");
            bare_run(h, kUpsertSearchEntry, {"CLIENT", busy.c_str(), name.c_str(), "01001234567", text.c_str(), now.c_str()});
            // Must follow the UPDATE, so that the names collected are the new ones. The inner
            // WHERE picks the cases of this client, while the subselect lists all clients of each
            // such case, in name order.
            BareRows entries = bare_run(
                h,
                "SELECT c.id, c.internal_number, c.official_number, c.official_year, c.judicial_year, "
                "c.court_name, (SELECT json_group_array(cl.full_name ORDER BY cl.full_name) FROM case_clients AS "
                "cc JOIN clients AS cl ON cl.id = cc.client_id WHERE cc.case_id = c.id) FROM cases AS c "
                "WHERE c.id IN (SELECT case_id FROM case_clients WHERE client_id = ?1)",
                {busy.c_str()});
            // Remembered before the powers of attorney are appended, since afterwards only the
            // position tells the kinds apart. With 12 cases and 1 power of attorney, i = 0 to 11
            // are CASE and i = 12 is POWER_OF_ATTORNEY.
            const std::size_t cases = entries.size();
            BareRows powers = bare_run(
                h,
                "SELECT p.id, p.internal_sequence, p.official_number, p.notary_office, (SELECT "
                "json_group_array(cl.full_name ORDER BY cl.full_name) FROM power_of_attorney_clients AS pc "
                "JOIN clients AS cl ON cl.id = pc.client_id WHERE pc.power_of_attorney_id = p.id) FROM "
                "powers_of_attorney AS p WHERE p.id IN (SELECT power_of_attorney_id FROM "
                "power_of_attorney_clients WHERE client_id = ?1)",
                {busy.c_str()});
            // Both queries put the id, the internal number and the official number in the first
            // three columns, so one loop can use row[0] to row[2] for either.
            entries.insert(entries.end(), powers.begin(), powers.end());
            // One upsert per entry, as the command writes them.
            for (std::size_t i = 0; i < entries.size(); ++i) {
              const auto& row = entries[i];
              // Joins all columns of the row, the JSON list of names included, and folds them in
              // one go as the text of the entry.
              std::string joined;
              for (const auto& v : row) joined += v + " ";
              const std::string folded = db::normalize_search_text(joined);
              bare_run(h, kUpsertSearchEntry,
                       {i < cases ? "CASE" : "POWER_OF_ATTORNEY", row[0].c_str(), row[1].c_str(), row[2].c_str(),
                        folded.c_str(), now.c_str()});
            }
            bare_exec(h, "COMMIT");
          });
  return 0;
}
