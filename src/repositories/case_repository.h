// The statements on cases, case_clients and case_opponents, and the one query of
// the case list. Every call runs on the caller's connection and inside the
// caller's transaction, if any; nothing here begins or ends one. A missing row is
// the record's NOT_FOUND code; every other failure of a statement comes through
// map_sqlite_error, so a damaged page is never reported as a missing case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "db/rows.h"
#include "db/connection.h"
#include "db/record_description.h"
#include "db/record_fields.h"

namespace tavrilo {

// A client's current power of attorney (its active one, else the newest archived), as a case shows it.
struct PowerOfAttorneyRef {
  std::string id;
  std::string internal_sequence;
  std::optional<std::string> official_number;
  std::optional<std::int64_t> issue_year;
  bool archived = false;
};

struct CaseClientEntry {
  std::string client_id;
  std::string full_name;
  std::string internal_number;
  std::optional<std::string> legal_capacity;
  std::optional<std::string> power_of_attorney_id;
  std::optional<PowerOfAttorneyRef> power_of_attorney;
  std::optional<std::string> notes;
};

// What the user writes about an opponent.
struct CaseOpponentFields {
  std::string full_name;
  std::optional<std::string> legal_capacity;
  std::optional<std::string> lawyer_name;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<std::string> notes;
};

struct CaseOpponent : CaseOpponentFields {
  std::string id;
  std::string case_id;
};

// A case's statuses and degrees of litigation (the table's checks hold the same).
inline constexpr std::string_view kCaseStatuses[] = {"ACTIVE", "SUSPENDED", "CLOSED"};
inline constexpr std::string_view kLitigationDegrees[] = {"FIRST_INSTANCE", "APPEAL", "CASSATION", "OTHER"};
inline constexpr ValueList kCaseStatusList{"CaseStatus", kCaseStatuses};
inline constexpr ValueList kLitigationDegreeList{"LitigationDegree", kLitigationDegrees};

// What the user writes about a case.
struct CaseFields {
  std::string internal_number;
  std::optional<std::string> official_number;
  std::optional<std::int64_t> official_year;
  std::optional<std::int64_t> judicial_year;
  std::optional<std::string> case_type;
  std::optional<std::string> litigation_degree;
  std::optional<std::string> court_name;
  std::optional<std::string> circuit_name;
  std::string status;
  std::optional<std::string> filed_on;
  std::optional<std::string> closed_on;
  std::optional<std::string> subject;
  std::optional<std::string> notes;
};

// One case with its relations; also the record the case writers store.
struct CaseDetail : CaseFields {
  std::string id;
  std::optional<std::string> archived_at;
  std::string created_at;
  std::string updated_at;
  std::vector<CaseClientEntry> clients;  // ordered by the client's full name (plain text order)
  std::vector<CaseOpponent> opponents;   // ordered by creation time
};

struct CaseListItem {
  std::string id;
  std::string internal_number;
  std::optional<std::string> official_number;
  std::optional<std::int64_t> official_year;
  std::optional<std::int64_t> judicial_year;
  std::string status;
  std::vector<std::string> client_names;
  std::optional<std::string> archived_at;
  std::optional<std::string> court_name;
  std::optional<std::string> next_hearing_date;
};

// One client of a case as the page sends it; its texts are stored exactly as sent.
struct CaseClientInput {
  std::string client_id;
  std::optional<std::string> legal_capacity;
  std::optional<std::string> notes;
};

struct CaseListFilter {
  std::optional<std::string> query;
  std::optional<std::string> status;
  std::optional<std::string> client_id;
  bool include_archived = false;
};

// Nothing when the case exists and is active; CASE_NOT_FOUND, CASE_ARCHIVED.
Status ensure_case_not_archived(db::Connection& conn, std::string_view case_id);
// The cases row, with empty clients and opponents; CASE_NOT_FOUND.
Result<CaseDetail> find_case(db::Connection& conn, std::string_view case_id);
// The fields as the page receives them, each read from its column of the
// repository's statements: a case's, with its clients and opponents nested
// (filled by load_case_relations); a case's client's, with its current power
// of attorney nested; an opponent's (the case's "opponents" and the opponent
// commands' answers).
RecordFields<CaseDetail> case_detail_fields();
RecordFields<CaseClientEntry> case_client_entry_fields();
RecordFields<PowerOfAttorneyRef> power_of_attorney_ref_fields();
RecordFields<CaseOpponent> case_opponent_fields();
// The statement of a case's clients with each client's current power of attorney (?1 the case).
std::string case_clients_sql();
// Fills the clients (each with its current power of attorney) and the opponents.
Status load_case_relations(db::Connection& conn, CaseDetail& detail);
// The case list's statement for the filter, its values added to `params`.
std::string list_cases_sql(const CaseListFilter& filter, SqlParameters& params);
// A list narrowed by neither a client nor a query holds most of the office: its
// statement leaves the client names and the next hearing out, and they are
// read beside it, from every link (case_list_links_sql) and every client's name
// (client_names_sql), and from the first scheduled hearing of every case
// (case_list_next_hearings_sql).
bool case_list_reads_relations_apart(const CaseListFilter& filter);
std::string_view case_list_links_sql();
std::string_view case_list_next_hearings_sql();
// The case list as the page receives it: filtered by the statement, then active
// first and in natural order of the internal number (cases whose numbers fold
// alike in the order the statement reads them).
Status write_cases(db::Connection& conn, const CaseListFilter& filter, JsonText& out);

// The list's row as the page receives it (its fields, for the page's contract).
RecordFields<CaseListItem> case_list_item_fields();

Status insert_case(db::Connection& conn, const CaseDetail& record);
// CASE_NOT_FOUND when no row changed.
Status update_case_row(db::Connection& conn, const CaseDetail& record);
Status touch_case(db::Connection& conn, std::string_view case_id, std::string_view now);
// archived_at becomes now (archive) or null (restore); CASE_NOT_FOUND.
Status set_case_archived_row(db::Connection& conn, std::string_view case_id, bool archive, std::string_view now);

// Makes the case's client rows equal to the list; every check runs before the
// first write: CASE_MUST_HAVE_CLIENT, VALIDATION_FAILED (a client twice),
// CLIENT_NOT_FOUND, CLIENT_ARCHIVED (not yet on the case), CASE_CLIENT_HAS_PAYMENTS.
Status replace_case_clients(db::Connection& conn, std::string_view case_id, const std::vector<CaseClientInput>& clients,
                            std::string_view now);

// CASE_NOT_FOUND when there is no such opponent.
Result<CaseOpponent> find_case_opponent(db::Connection& conn, std::string_view opponent_id);
Status insert_case_opponent(db::Connection& conn, const CaseOpponent& opponent, std::string_view now);
// CASE_NOT_FOUND when no row changed; else the row read back.
Result<CaseOpponent> update_case_opponent_row(db::Connection& conn, const CaseOpponent& opponent,
                                              std::string_view now);
Status delete_case_opponent(db::Connection& conn, std::string_view opponent_id);

}  // namespace tavrilo
