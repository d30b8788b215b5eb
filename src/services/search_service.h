// The search index follows the records. Each kind (client, case, power of
// attorney) has one routine that composes its entry; the single-record writers,
// the targeted re-index after a client's rename and the full rebuild all go
// through it, so they can never write different entries for the same record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app.h"
#include "base/result.h"
#include "db/connection.h"
#include "repositories/case_repository.h"
#include "repositories/client_repository.h"
#include "repositories/search_repository.h"

namespace tavrilo {

// The entry of each kind, from exactly the values its text is made of. Client
// names of a case or power of attorney come in the order of their full names.
SearchEntry client_search_entry(std::string_view id, std::string_view internal_number, std::string_view full_name,
                                const std::optional<std::string>& primary_phone);
SearchEntry case_search_entry(std::string_view id, std::string_view internal_number,
                              const std::optional<std::string>& official_number,
                              std::optional<std::int64_t> official_year, std::optional<std::int64_t> judicial_year,
                              const std::optional<std::string>& court_name, const std::vector<std::string>& client_names);
SearchEntry power_of_attorney_search_entry(std::string_view id, std::string_view internal_sequence,
                                           const std::optional<std::string>& official_number,
                                           const std::optional<std::string>& notary_office,
                                           const std::vector<std::string>& client_names);

// What the entry of a power of attorney is made of.
struct PowerOfAttorneySearchSource {
  std::string id;
  std::string internal_sequence;
  std::optional<std::string> official_number;
  std::optional<std::string> notary_office;
  std::vector<std::string> client_names;  // ordered by full name
};

// The single-record writers, inside the caller's transaction, with the time
// the caller took for its own write.
Status index_client(db::Connection& conn, const ClientDetail& client, const std::string& now);
Status index_case(db::Connection& conn, const CaseDetail& detail, const std::string& now);
Status index_power_of_attorney(db::Connection& conn, const PowerOfAttorneySearchSource& poa, const std::string& now);

// After a client changed: its own entry and the entry of every case and power
// of attorney that names it, so none stays findable under an old name.
Status reindex_client_and_dependents(db::Connection& conn, const ClientDetail& client, const std::string& now);

// One case with its clients and opponents; CASE_NOT_FOUND.
Result<CaseDetail> load_case_detail(db::Connection& conn, std::string_view case_id);

// Empties the index and writes every entry anew, on the caller's transaction.
// Returns the number of entries written.
Result<std::int64_t> rebuild_search_index(db::Connection& conn);
// The same in a transaction of its own; on failure the old entries stay.
Result<std::int64_t> rebuild_search_index_in_transaction(db::Connection& conn);

// The two search commands' work: the hits of a query, and a rebuild on request.
Result<std::vector<SearchHit>> search_global(const App& app, std::string_view query);
Result<std::int64_t> search_rebuild_index(const App& app);

}  // namespace tavrilo
