// qx-bench-poa: power_of_attorney_list, _get and _create through the dispatcher,
// each beside the bare SQLCipher statements it needs on a connection opened
// once and kept (as the session keeps its own), on the generated office (2,000
// powers of attorney, about 2,500 client links, their lawyers; --stress: ten
// times that).
//
//   build/bin/qx-bench-poa [--stress] [runs]
//
// Each line gives the medians and the ratio command / bare.
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bare_json.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "dispatch_harness.h"
#include "records_generator.h"
#include "repositories/client_repository.h"
#include "repositories/power_of_attorney_repository.h"
#include "services/search_service.h"

using namespace tavrilo;
using namespace tavrilo::bench;

namespace {

// The statements of the commands, as the repository runs them.
constexpr const char* kFind =
    "SELECT id, internal_sequence, official_number, issue_year, issue_date, notary_office, notes, archived_at, "
    "created_at, updated_at FROM powers_of_attorney WHERE id = ?1";
constexpr const char* kClients =
    "SELECT c.id, c.full_name, c.internal_number FROM power_of_attorney_clients AS pc JOIN clients AS c "
    "ON c.id = pc.client_id WHERE pc.power_of_attorney_id = ?1 ORDER BY c.full_name, c.id";
constexpr const char* kLawyers =
    "SELECT id, full_name, bar_number, notes FROM power_of_attorney_lawyers WHERE power_of_attorney_id = ?1 "
    "ORDER BY full_name, rowid";

// The columns of select_powers_of_attorney_sql that order the list: the
// sequence, the archived ones after the active ones, and the id among
// sequences that fold alike.
constexpr NaturalListColumns kListOrder{1, 4, 0};

// The bare work of power_of_attorney_list narrowed by `filter`: the
// repository's statement, its rows put in the list's natural order
// (bare_natural.h), and for a list of most of the office (no client, no query)
// the reads beside it, every client's name and every link, with each listed
// power of attorney's clients written into its row in order of name, then id
// (both byte by byte), as the command writes them. `ids`, when given, receives
// the listed ids in order.
void bare_list(sqlite3* h, const PowerOfAttorneyListFilter& filter, std::vector<std::string>* ids) {
  SqlParameters params;
  const std::string sql = select_powers_of_attorney_sql(filter, params);
  std::string answer;
  if (!power_of_attorney_list_reads_clients_apart(filter)) {
    bare_json_in_natural_order(h, sql.c_str(), bound_texts(params), kListOrder, answer, ids);
    return;
  }
  // Every client's id and name, kept in one text, and the ids of the powers of
  // attorney in another (the views into each are taken once it is complete);
  // then every link, grouped by power of attorney as the links' statement
  // orders them.
  struct Texts {
    std::string all;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset and length in `all`
    std::uint32_t keep(sqlite3_stmt* st, int column) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
      spans.emplace_back(all.size(), static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
      all.append(t != nullptr ? t : "", spans.back().second);
      return static_cast<std::uint32_t>(spans.size() - 1);
    }
    std::string_view operator[](std::uint32_t i) const {
      return std::string_view(all).substr(spans[i].first, spans[i].second);
    }
  };
  Texts client_texts;
  Texts poa_ids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> clients;  // id, name
  std::unordered_map<std::string_view, std::uint32_t> client_of_id;
  std::vector<std::uint32_t> linked;  // clients' indexes, a power of attorney's together
  std::vector<std::tuple<std::uint32_t, std::size_t, std::size_t>> groups;  // its id, first link, end
  {
    // The connection is kept for the run (kept_bare), and so are its statements.
    sqlite3_stmt* st = kept_statement(h, client_names_sql());
    if (st == nullptr) die("prepare");
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::uint32_t id = client_texts.keep(st, 0);
      clients.emplace_back(id, client_texts.keep(st, 1));
    }
    sqlite3_reset(st);
    client_of_id.reserve(clients.size());
    for (std::uint32_t c = 0; c < clients.size(); ++c) client_of_id.emplace(client_texts[clients[c].first], c);
    st = kept_statement(h, power_of_attorney_links_sql());
    if (st == nullptr) die("prepare");
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* poa = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* client = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      if (groups.empty() || poa_ids[std::get<0>(groups.back())] != poa)
        groups.emplace_back(poa_ids.keep(st, 0), linked.size(), linked.size());
      linked.push_back(client_of_id.at(client));
      std::get<2>(groups.back()) = linked.size();
    }
    sqlite3_reset(st);
  }
  std::unordered_map<std::string_view, std::size_t> group_of;
  group_of.reserve(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) group_of.emplace(poa_ids[std::get<0>(groups[g])], g);
  std::vector<std::uint32_t> order;
  auto members = [&](sqlite3_stmt* st, std::string& out) {
    order.clear();
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (auto found = group_of.find(id); found != group_of.end()) {
      const auto& [poa_id, first, end] = groups[found->second];
      order.assign(linked.begin() + static_cast<std::ptrdiff_t>(first), linked.begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (const int c = client_texts[clients[a].second].compare(client_texts[clients[b].second]); c != 0) return c < 0;
      return client_texts[clients[a].first] < client_texts[clients[b].first];
    });
    out += ",\"clientNames\":[";
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_json_string(out, client_texts[clients[order[i]].second]);
    }
    out += "],\"clientIds\":[";
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_json_string(out, client_texts[clients[order[i]].first]);
    }
    out.push_back(']');
  };
  bare_json_in_natural_order(h, sql.c_str(), bound_texts(params), kListOrder, answer, ids, members);
}

void bare_detail(sqlite3* h, const std::string& id) {
  static const std::string cases = power_of_attorney_case_ids_sql();
  std::string answer;
  bare_json(h, kFind, {id.c_str()}, answer);
  bare_json(h, kClients, {id.c_str()}, answer);
  bare_json(h, kLawyers, {id.c_str()}, answer);
  bare_json(h, cases.c_str(), {id.c_str()}, answer);
}

}  // namespace

int main(int argc, char** argv) {
  const bool stress = take_flag(argc, argv, "--stress");
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  BenchBackEnd back;
  const DataKey key = back.key();
  GeneratedRecords records;
  {
    auto conn = db::open_vault_database(back.database(), key);
    if (!conn.ok()) die("open");
    records = generate_records(*conn, stress ? RecordsScale::stress() : RecordsScale::office());
    if (!rebuild_search_index_in_transaction(*conn).ok()) die("rebuild");
  }
  back.reopen();
  std::printf("%s scale: %zu powers of attorney, %d client links, %zu clients\n",
              stress ? "stress" : "office", records.power_of_attorney_ids.size(), records.power_of_attorney_links, records.client_ids.size());
  std::printf("runs: %d, medians\n  %-44s %12s %12s %8s\n", runs, "command", "dispatcher", "bare", "ratio");
  const auto path = back.database();

  auto list = [&](const char* name, ojson input, const PowerOfAttorneyListFilter& filter) {
    compare_list(name, runs, back, "power_of_attorney_list", {{"input", std::move(input)}},
                 [&](std::vector<std::string>* ids) { bare_list(kept_bare(path, key), filter, ids); });
  };
  list("power_of_attorney_list, no query", ojson::object(), {});
  list("power_of_attorney_list, with archived", {{"includeArchived", true}},
       PowerOfAttorneyListFilter{std::nullopt, true, std::nullopt});
  list("power_of_attorney_list, query \"محمد\"", {{"query", "محمد"}},
       PowerOfAttorneyListFilter{"محمد", false, std::nullopt});
  list("power_of_attorney_list, the busy client's", {{"clientId", records.busy_client_id}},
       PowerOfAttorneyListFilter{std::nullopt, false, records.busy_client_id});
  // The power of attorney of the busy client: the most cases to list.
  std::string busy = records.power_of_attorney_ids.front();
  for (std::size_t i = 0; i < records.client_ids.size() && i < records.power_of_attorney_ids.size(); ++i)
    if (records.client_ids[i] == records.busy_client_id) busy = records.power_of_attorney_ids[i];
  compare("power_of_attorney_get, the busiest client's", runs,
          [&] { back.answer("power_of_attorney_get", {{"id", busy}}); },
          [&] { bare_detail(kept_bare(path, key), busy); });

  // power_of_attorney_create for a client without an active one, two lawyers:
  // insert, links (with the one-active trigger), lawyers, read-back, entry.
  const auto& free = records.clients_without_active_power_of_attorney;
  std::size_t next = 0;
  auto client = [&]() -> const std::string& {
    if (next >= free.size()) die("not enough clients without an active power of attorney");
    return free[next++];
  };
  int serial = 0;
  compare("power_of_attorney_create, two lawyers", runs,
          [&] {
            back.call_ok("power_of_attorney_create",
                         {{"input",
                           {{"internalSequence", "ب-" + std::to_string(++serial)},
                            {"officialNumber", "1234 ب"},
                            {"issueYear", 2026},
                            {"issueDate", "2026-12-01"},
                            {"notaryOffice", "مكتب توثيق شبرا"},
                            {"clientIds", {client()}},
                            {"lawyers", {{{"fullName", "أ. هالة منصور"}, {"barNumber", "12345"}},
                                         {{"fullName", "أ. كريم عادل"}}}}}}});
          },
          [&] {
            sqlite3* h = kept_bare(path, key);
            const std::string id = new_uuid_v4();
            const std::string sequence = "ب-" + std::to_string(++serial);
            const std::string& who = client();
            const std::string now = db::format_timestamp_now();
            const std::string l1 = new_uuid_v4();
            const std::string l2 = new_uuid_v4();
            bare_exec(h, "BEGIN");
            bare_run(h,
                     "INSERT INTO powers_of_attorney (id, internal_sequence, official_number, issue_year, issue_date, "
                     "notary_office, notes, created_at, updated_at) VALUES (?1, ?2, '1234 ب', 2026, '2026-12-01', "
                     "'مكتب توثيق شبرا', NULL, ?3, ?3)",
                     {id.c_str(), sequence.c_str(), now.c_str()});
            bare_run(h, "SELECT client_id FROM power_of_attorney_clients WHERE power_of_attorney_id = ?1", {id.c_str()});
            bare_run(h, "SELECT 1 FROM clients WHERE id = ?1", {who.c_str()});
            bare_run(h, "INSERT INTO power_of_attorney_clients (power_of_attorney_id, client_id, created_at) "
                        "VALUES (?1, ?2, ?3)",
                     {id.c_str(), who.c_str(), now.c_str()});
            bare_run(h, "DELETE FROM power_of_attorney_lawyers WHERE power_of_attorney_id = ?1", {id.c_str()});
            for (const auto& [lid, name, bar] :
                 {std::tuple<const char*, const char*, const char*>{l1.c_str(), "أ. هالة منصور", "12345"},
                  {l2.c_str(), "أ. كريم عادل", nullptr}})
              bare_run(h,
                       "INSERT INTO power_of_attorney_lawyers (id, power_of_attorney_id, full_name, bar_number, "
                       "notes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?5)",
                       {lid, id.c_str(), name, bar, now.c_str()});
            bare_detail(h, id);
            const std::string text = db::normalize_search_text(sequence + " 1234 ب مكتب توثيق شبرا");
            bare_run(h, kUpsertSearchEntry,
                     {"POWER_OF_ATTORNEY", id.c_str(), sequence.c_str(), "1234 ب", text.c_str(), now.c_str()});
            bare_exec(h, "COMMIT");
          });
  return 0;
}
