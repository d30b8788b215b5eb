// The case statements of the case commands, as the repositories run them, for
// the bare side of the benchmarks that time those commands. The list's are the
// repository's own builders, so the bare side follows the command's query.
#pragma once

#include <string>
#include <vector>

#include "dispatch_harness.h"
#include "repositories/case_repository.h"
#include "repositories/client_repository.h"

namespace tavrilo::bench {

inline constexpr const char* kFindCase =
    "SELECT id, internal_number, official_number, official_year, case_type, litigation_degree, court_name, "
    "circuit_name, status, filed_on, closed_on, subject, notes, archived_at, created_at, updated_at, judicial_year "
    "FROM cases WHERE id = ?1";
inline constexpr const char* kOpponents =
    "SELECT id, case_id, full_name, legal_capacity, lawyer_name, phone, address, notes FROM case_opponents "
    "WHERE case_id = ?1 ORDER BY julianday(created_at), rowid";

// The columns of list_cases_sql that order the list: the internal number, and
// the archived cases after the active ones.
inline constexpr NaturalListColumns kCaseListOrder{1, 5};

// The bare work of case_list narrowed by `filter`: its statement, its rows put
// in the list's natural order (bare_natural.h), and for a list of most of the
// office (no client, no query) the reads beside it, every client's name, every
// link and each case's next hearing, each appended to `out` as JSON text.
// `ids`, when given, receives the listed cases' ids in order.
inline void bare_case_list(sqlite3* h, const CaseListFilter& filter, std::string& out,
                           std::vector<std::string>* ids = nullptr) {
  SqlParameters params;
  const std::string sql = list_cases_sql(filter, params);
  bare_json_in_natural_order(h, sql.c_str(), bound_texts(params), kCaseListOrder, out, ids);
  if (!case_list_reads_relations_apart(filter)) return;
  bare_json(h, std::string(client_names_sql()).c_str(), {}, out);
  bare_json(h, std::string(case_list_links_sql()).c_str(), {}, out);
  bare_json_first_of_each(h, std::string(case_list_next_hearings_sql()).c_str(), out);
}

inline std::string bare_case_list(sqlite3* h, const CaseListFilter& filter, std::vector<std::string>* ids = nullptr) {
  std::string out;
  bare_case_list(h, filter, out, ids);
  return out;
}

}  // namespace tavrilo::bench
