// The statements on the clients table: read one client, the probable-duplicate
// probe, the client list with its search, insert, update, archive. Every call
// runs on the caller's connection (and transaction); a missing row is
// CLIENT_NOT_FOUND and every other failure comes through map_sqlite_error.
#pragma once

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

struct ClientListItem {
  std::string id;
  std::string internal_number;
  std::string full_name;
  std::optional<std::string> primary_phone;
  std::optional<std::string> archived_at;
};

struct ClientDuplicateCandidate {
  std::string id;
  std::string full_name;
  std::optional<std::string> primary_phone;
};

// What the user writes about a client.
struct ClientFields {
  std::string internal_number;
  std::string full_name;
  std::optional<std::string> national_id;
  std::optional<std::string> primary_phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> notes;
};

struct ClientDetail : ClientFields {
  std::string id;
  std::optional<std::string> archived_at;
  std::string created_at;
  std::string updated_at;
};

// What insert_client and update_client write, prepared by the caller.
struct ClientValues : ClientFields {
  std::string id;
  std::optional<std::string> normalized_phone;
};

// The duplicate probe's phone key: the ASCII digits of the digit-folded phone;
// absent without a phone (an empty key for a phone without digits).
std::optional<std::string> phone_key(const std::optional<std::string>& folded_phone);

Result<ClientDetail> find_client(db::Connection& conn, std::string_view id);
// The client exists, archived or not; no row and any failure give CLIENT_NOT_FOUND
// (what a payment's payer and an expense's client are checked by).
Status ensure_client_exists(db::Connection& conn, std::string_view client_id);
// A client as the page receives it, read from find_client's row.
RecordFields<ClientDetail> client_detail_fields();
// A probable duplicate's candidate as the page receives it (an error's details).
RecordFields<ClientDuplicateCandidate> client_duplicate_candidate_fields();
// Every client, archived ones included, with the same phone key (when given and
// not empty) or the same name after search folding.
Result<std::vector<ClientDuplicateCandidate>> find_duplicate_candidates(db::Connection& conn,
                                                                        const std::optional<std::string>& key,
                                                                        std::string_view full_name);
// The client list's statement, its values added to `params`.
std::string select_clients_sql(const std::optional<std::string>& query, bool include_archived,
                               SqlParameters& params);
// The client list as the page receives it, in natural order of the full name
// only (clients whose names fold alike in the order the statement reads them).
Status write_clients(db::Connection& conn, const std::optional<std::string>& query, bool include_archived,
                     JsonText& out);

// The list's row as the page receives it (its fields, for the page's contract).
RecordFields<ClientListItem> client_list_item_fields();
// Every client's id and name, for the lists that name the clients of each record.
std::string_view client_names_sql();
// CLIENT_NUMBER_TAKEN on a used internal number.
Status insert_client(db::Connection& conn, const ClientValues& values, std::string_view now);
// CLIENT_NOT_FOUND when no row changed; CLIENT_NUMBER_TAKEN.
Status update_client(db::Connection& conn, const ClientValues& values, std::string_view now);
// archived_at becomes now (archive) or null (restore); CLIENT_NOT_FOUND.
Status set_client_archived_row(db::Connection& conn, std::string_view id, bool archive, std::string_view now);

}  // namespace tavrilo
