// The statements on powers_of_attorney, power_of_attorney_clients and
// power_of_attorney_lawyers. Every call runs on the caller's connection and
// inside the caller's transaction, if any; nothing here begins or ends one,
// checks input texts or asks for the session. A missing row is
// POWER_OF_ATTORNEY_NOT_FOUND; every other failure of a statement comes through
// map_sqlite_error (a repeated internal sequence, the one-active trigger, a
// broken table rule).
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
#include "db/record_fields.h"

namespace tavrilo {

// The lookup of one client's current power of attorney: its active one, else the
// most recently created archived one, ties broken by id. It reads the client's
// links through their index, one client at a time; the case page, the power of
// attorney's cases and the export all ask it. It answers as the schema's view
// client_current_poa does, except that it compares the creation times as
// times where the view compares their texts. `client_column` is the SQL
// expression naming the client, a column of the enclosing query.
std::string current_power_of_attorney_of(std::string_view client_column);

// The case ids of a power of attorney (?1): the cases of every client whose
// current power of attorney it is, each once, by id.
std::string power_of_attorney_case_ids_sql();

struct PowerOfAttorneyClientRef {
  std::string id;
  std::string full_name;
  std::string internal_number;
};

// A lawyer named in a power of attorney; also the row the save writes.
struct PowerOfAttorneyLawyer {
  std::string id;
  std::string full_name;
  std::optional<std::string> bar_number;
  std::optional<std::string> notes;
};

// What the user writes about a power of attorney.
struct PowerOfAttorneyFields {
  std::string internal_sequence;
  std::optional<std::string> official_number;
  std::optional<std::int64_t> issue_year;
  std::optional<std::string> issue_date;
  std::optional<std::string> notary_office;
  std::optional<std::string> notes;
};

// One power of attorney with its relations; also the row the writers store.
struct PowerOfAttorneyDetail : PowerOfAttorneyFields {
  std::string id;
  std::optional<std::string> archived_at;
  std::string created_at;
  std::string updated_at;
  std::vector<PowerOfAttorneyClientRef> clients;  // by full name, plain text order
  std::vector<PowerOfAttorneyLawyer> lawyers;     // by full name, plain text order
  std::vector<std::string> case_ids;              // by id text
};

struct PowerOfAttorneyListItem {
  std::string id;
  std::string internal_sequence;
  std::optional<std::string> official_number;
  std::optional<std::int64_t> issue_year;
  std::vector<std::string> client_names;
  std::vector<std::string> client_ids;  // paired with client_names, element for element
  std::optional<std::string> archived_at;
};

struct PowerOfAttorneyListFilter {
  std::optional<std::string> query;
  bool include_archived = false;
  std::optional<std::string> client_id;
};

// Inserts the row with created_at = updated_at = the record's created_at; active.
Status insert_power_of_attorney(db::Connection& conn, const PowerOfAttorneyDetail& record);
// The row's own fields and updated_at; created_at and archived_at stay.
// POWER_OF_ATTORNEY_NOT_FOUND when no row changed.
Status update_power_of_attorney_row(db::Connection& conn, const PowerOfAttorneyDetail& record);
// archived_at becomes now (archive) or null (restore), updated_at now;
// POWER_OF_ATTORNEY_NOT_FOUND; a restore that would give a client a second
// active power of attorney is CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY.
Status set_power_of_attorney_archived_row(db::Connection& conn, std::string_view id, bool archive,
                                          std::string_view now);
// Makes the links equal to the list, writing only the links that changed: links
// that stay keep their created_at. A new link to a client that does not exist
// is CLIENT_NOT_FOUND; a new link of an active power of attorney to a client
// with another active one is CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY.
Status replace_power_of_attorney_clients(db::Connection& conn, std::string_view id,
                                         const std::vector<std::string>& client_ids, std::string_view now);
// Deletes every lawyer row of the power of attorney and inserts the given ones,
// with their own ids, in order, stamped now.
Status replace_power_of_attorney_lawyers(db::Connection& conn, std::string_view id,
                                         const std::vector<PowerOfAttorneyLawyer>& lawyers, std::string_view now);
// The row, with empty relations; POWER_OF_ATTORNEY_NOT_FOUND.
Result<PowerOfAttorneyDetail> find_power_of_attorney(db::Connection& conn, std::string_view id);
// Replaces the record's clients, lawyers and case ids with what is stored. The
// case ids are those of the cases of every client whose current power of
// attorney this one is.
Status load_power_of_attorney_relations(db::Connection& conn, PowerOfAttorneyDetail& detail);
// The list's statement for the filter, its values added to `params`.
std::string select_powers_of_attorney_sql(const PowerOfAttorneyListFilter& filter, SqlParameters& params);
// A list narrowed by neither a client nor a query holds most of the office: its
// statement leaves the clients out, and they are read beside it from every link
// (power_of_attorney_links_sql) and every client's name (client_names_sql).
bool power_of_attorney_list_reads_clients_apart(const PowerOfAttorneyListFilter& filter);
std::string_view power_of_attorney_links_sql();
// The list as the page receives it: filtered by the statement, then active
// first and in natural order of the internal sequence (records whose sequences
// fold alike in order of id), each one's clients in order of name, then id.
Status write_powers_of_attorney(db::Connection& conn, const PowerOfAttorneyListFilter& filter, JsonText& out);

// The list's row as the page receives it (its fields, for the page's contract).
RecordFields<PowerOfAttorneyListItem> power_of_attorney_list_item_fields();
// The fields as the page receives them, each read from its column of the
// repository's statements: a power of attorney's (find_power_of_attorney), with
// its clients and lawyers nested and its case ids (filled by
// load_power_of_attorney_relations); a client's and a lawyer's in it.
RecordFields<PowerOfAttorneyDetail> power_of_attorney_detail_fields();
RecordFields<PowerOfAttorneyClientRef> power_of_attorney_client_ref_fields();
RecordFields<PowerOfAttorneyLawyer> power_of_attorney_lawyer_fields();

}  // namespace tavrilo
