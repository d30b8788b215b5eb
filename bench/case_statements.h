// The case statements of the case commands, as the repositories run them, for
// the bare side of the benchmarks that time those commands.
#pragma once

namespace tavrilo::bench {

inline constexpr const char* kCaseList =
    "SELECT c.id, c.internal_number, c.official_number, c.official_year, c.status, c.archived_at, "
    "(SELECT json_group_array(cl.full_name) FROM case_clients AS cc JOIN clients AS cl ON cl.id = cc.client_id "
    "WHERE cc.case_id = c.id), c.judicial_year, c.court_name, "
    "(SELECT min(h.hearing_date) FROM hearings AS h WHERE h.case_id = c.id AND h.status = 'SCHEDULED') "
    "FROM cases AS c WHERE 1 AND c.archived_at IS NULL";
inline constexpr const char* kFindCase =
    "SELECT id, internal_number, official_number, official_year, case_type, litigation_degree, court_name, "
    "circuit_name, status, filed_on, closed_on, subject, notes, archived_at, created_at, updated_at, judicial_year "
    "FROM cases WHERE id = ?1";
inline constexpr const char* kOpponents =
    "SELECT id, case_id, full_name, legal_capacity, lawyer_name, phone, address, notes FROM case_opponents "
    "WHERE case_id = ?1 ORDER BY julianday(created_at), rowid";

}  // namespace tavrilo::bench
