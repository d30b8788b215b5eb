// qx-bench-suggestions: what a free-text field with suggestions costs the back
// end, through the dispatcher, on a generated office (5,000 cases), each beside
// the bare SQLCipher statements it needs in one run.
//
//   build/bin/qx-bench-suggestions [runs]
//
// The first opening of a list whose values come from case details is the
// page's sequence: case_list with an empty input, then case_get of every listed
// case. A later opening reads nothing (the page keeps the values for the
// session); after a case write it lists the cases again and reads only those it
// does not know, so its cost is one case_list. The bare side opens and keys one
// connection and runs the same statements, every column read; the first opening
// is also shown beside the bare work with one open and key per case, which is
// what every case_get paid while each command opened its own connection.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/database.h"
#include "case_statements.h"
#include "dispatch_harness.h"
#include "dispatch/call_json.h"
#include "records_generator.h"
#include "repositories/case_repository.h"
#include "services/search_service.h"

using namespace tavrilo;
using namespace tavrilo::bench;

namespace {

std::vector<std::string> listed_ids(const ojson& list) {
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const auto& item : list) ids.push_back(item["id"].get<std::string>());
  return ids;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  BenchBackEnd back;
  const DataKey key = back.key();
  const RecordsScale scale = RecordsScale::office();
  GeneratedRecords records;
  {
    auto conn = db::open_vault_database(back.database(), key);
    if (!conn.ok()) die("open");
    records = generate_records(*conn, scale);
    if (!rebuild_search_index_in_transaction(*conn).ok()) die("rebuild");
  }
  back.reopen();
  const auto path = back.database();
  const std::string case_clients = case_clients_sql();
  const std::vector<std::string> ids = listed_ids(back.call_ok("case_list", {{"input", ojson::object()}}));
  std::printf("office scale: %d cases (%d archived), %zu listed; runs: %d, medians\n", scale.cases,
              records.archived_cases, ids.size(), runs);
  std::printf("  %-44s %12s %12s %8s\n", "opening", "dispatcher", "bare", "ratio");

  auto bare_details = [&](sqlite3* h, const std::string& id) {
    std::string answer;
    bare_json(h, kFindCase, {id.c_str()}, answer);
    bare_json(h, case_clients.c_str(), {id.c_str()}, answer);
    bare_json(h, kOpponents, {id.c_str()}, answer);
  };
  auto first_opening = [&] {
    // The list's wire text is written as the page receives it; the ids are read before.
    Reply list = back.call("case_list", {{"input", ojson::object()}});
    const auto listed = listed_ids(reply_value(list));
    take_wire(list);
    for (const auto& id : listed) back.answer("case_get", {{"id", id}});
  };

  compare("first: case_list + case_get of each", runs, first_opening, [&] {
    sqlite3* c = kept_bare(path, key);
    bare_case_list(c, {});
    for (const auto& id : ids) bare_details(c, id);
  });
  compare("first, bare opened per case", runs, first_opening, [&] {
    bare_case_list(bare_open(path, key).handle(), {});
    for (const auto& id : ids) bare_details(bare_open(path, key).handle(), id);
  });
  compare("later, after a case write: case_list", runs,
          [&] { back.answer("case_list", {{"input", ojson::object()}}); },
          [&] { bare_case_list(kept_bare(path, key), {}); });
  std::printf("targets: a first opening within 2000 ms, a later one within 50 ms (one without a write sends nothing)\n");
  return 0;
}
