/*
 * Runs the SQL on the clients table and carries rows between it and the record structs or the
 * page's JSON. Each field table pairs a page name with a column number and a member, so a SELECT
 * list and its table must change together. The list search goes from select_clients_sql, which
 * builds the text and collects the values, to write_clients, which binds them and writes the
 * sorted rows. The duplicate probe takes a key of the kind phone_key makes. No state is kept here
 * between calls; updates learn whether a row matched from the connection's change count.
 */
#include "repositories/client_repository.h"

#include "db/record_fields.h"
#include "db/rows.h"
#include "db/text_fold.h"

namespace tavrilo {

// The caller folds the digits first, since a digit of another script would be dropped here as any
// other character is. A folded "06 12-34" gives "061234".
std::optional<std::string> phone_key(const std::optional<std::string>& folded_phone) {
  if (!folded_phone) return std::nullopt;
  return db::keep_ascii_digits(*folded_phone);
}

std::string_view client_names_sql() { return "SELECT id, full_name FROM clients"; }

namespace {

using CD = ClientDetail;
// The columns of find_client's statement.
constexpr RecordField<CD> kClientDetailFields[] = {
    {"id", 0, &CD::id},
    {"internalNumber", 1, static_cast<std::string CD::*>(&CD::internal_number)},
    {"fullName", 2, static_cast<std::string CD::*>(&CD::full_name)},
    {"nationalId", 3, static_cast<std::optional<std::string> CD::*>(&CD::national_id)},
    {"primaryPhone", 4, static_cast<std::optional<std::string> CD::*>(&CD::primary_phone)},
    {"email", 5, static_cast<std::optional<std::string> CD::*>(&CD::email)},
    {"address", 6, static_cast<std::optional<std::string> CD::*>(&CD::address)},
    {"notes", 7, static_cast<std::optional<std::string> CD::*>(&CD::notes)},
    {"archivedAt", 8, &CD::archived_at},
    {"createdAt", 9, &CD::created_at},
    {"updatedAt", 10, &CD::updated_at},
};

using DC = ClientDuplicateCandidate;
// The numbers are positions in the SELECT of find_duplicate_candidates, not in the table or in
// kClientDetailFields: primary_phone is 2 here and 4 there.
constexpr RecordField<DC> kDuplicateCandidateFields[] = {
    {"id", 0, &DC::id},
    {"fullName", 1, &DC::full_name},
    {"primaryPhone", 2, &DC::primary_phone},
};

}  // namespace

RecordFields<ClientDetail> client_detail_fields() { return kClientDetailFields; }
RecordFields<ClientDuplicateCandidate> client_duplicate_candidate_fields() { return kDuplicateCandidateFields; }

Status ensure_client_exists(db::Connection& conn, std::string_view client_id) {
  if (!conn.query_row("SELECT 1 FROM clients WHERE id = ?1", ErrorKind::ClientNotFound, client_id).ok())
    return ErrorKind::ClientNotFound;
  return {};
}

Result<ClientDetail> find_client(db::Connection& conn, std::string_view id) {
  return rows::read_one<CD>(
      conn,
      "SELECT id, internal_number, full_name, national_id, primary_phone, email, address, notes, "
      "archived_at, created_at, updated_at FROM clients WHERE id = ?1",
      kClientDetailFields, ErrorKind::ClientNotFound, id);
}

Result<std::vector<ClientDuplicateCandidate>> find_duplicate_candidates(db::Connection& conn,
                                                                        const std::optional<std::string>& key,
                                                                        std::string_view full_name) {
  // Either test alone is enough, and a client that meets both still comes back once. The name is
  // folded by the same SQL function on both sides, so the caller passes it as written.
  QX_ASSIGN(db::Statement st,
            conn.prepare("SELECT id, full_name, primary_phone FROM clients "
                         "WHERE (normalized_phone IS NOT NULL AND normalized_phone = ?1) "
                         "OR qx_normalize(full_name) = qx_normalize(?2)"));
  // An empty key is bound as NULL, and in SQL a comparison with NULL is never true, so only the
  // name test is left. Bound as "", the key of a phone like "none" would match every row whose
  // normalized_phone is an empty string.
  const std::optional<std::string> probe = key && !key->empty() ? key : std::nullopt;
  QX_TRY(st.bind_all(probe, full_name));
  std::vector<ClientDuplicateCandidate> out;
  QX_TRY(for_each_row(st, [&](const db::Statement& row) -> Status {
    ClientDuplicateCandidate c;
    QX_TRY(rows::read_record<DC>(row, kDuplicateCandidateFields, c));
    out.push_back(std::move(c));
    return {};
  }));
  return out;
}

// The text and `params` belong together: each add() supplies the placeholder put into the SQL at
// that point, so the same `params` must be bound to the statement prepared from this text.
std::string select_clients_sql(const std::optional<std::string>& query, bool include_archived,
                               SqlParameters& params) {
  // "WHERE 1" is always true and lets each later condition start with AND, whichever of them are
  // present.
  std::string sql = "SELECT id, internal_number, full_name, primary_phone, archived_at FROM clients WHERE 1";
  if (!include_archived) sql += " AND archived_at IS NULL";
  if (const auto q = db::normalize_optional_text(query)) {
    // The bracket opened here holds the number-and-name test together with the optional phone
    // test. Without it the OR would let archived clients through, because AND binds tighter.
    sql += " AND (qx_normalize(internal_number || ' ' || full_name) LIKE " +
           params.add(db::build_like_pattern(db::normalize_search_text(*q))) + " ESCAPE '\\'";
    // Arabic digits become ASCII before the filter, which would otherwise drop them. The digits
    // may stand anywhere in the query: "06 12" gives "0612" and also searches phones, while "a12"
    // gives "12", too short, and searches only number and name.
    const std::string digits = db::keep_ascii_digits(db::fold_arabic_digits(*q));
    if (digits.size() >= 3)
      sql += " OR qx_digits(primary_phone) LIKE " + params.add(db::build_like_pattern(digits)) + " ESCAPE '\\'";
    sql += ")";
  }
  return sql;
}

namespace {

using CL = ClientListItem;
// The list's row as the page receives it, from the columns of select_clients_sql.
constexpr RecordField<CL> kClientListFields[] = {
    {"id", 0, &CL::id},
    {"internalNumber", 1, &CL::internal_number},
    {"fullName", 2, &CL::full_name},
    {"primaryPhone", 3, &CL::primary_phone},
    {"archivedAt", 4, &CL::archived_at},
};

}  // namespace

RecordFields<ClientListItem> client_list_item_fields() { return kClientListFields; }

Status write_clients(db::Connection& conn, const std::optional<std::string>& query, bool include_archived,
                     JsonText& out) {
  SqlParameters params;
  // Building the SQL fills `params`, so the bind has to come after this line.
  QX_ASSIGN(db::Statement st, conn.prepare(select_clients_sql(query, include_archived, params)));
  QX_TRY(params.bind(st));
  rows::NaturallyOrderedRows list;
  // Rows gather in `list` under their full name and reach `out` only after the last one is read,
  // so a failure midway returns with nothing from this list written.
  QX_TRY(for_each_row(st, [&](const db::Statement& row) {
    // The name's column is checked as the row is written.
    return rows::write_row<CL>(list.next(row.column_text_view(2)), row, kClientListFields);
  }));
  list.write(out);
  return {};
}

Status insert_client(db::Connection& conn, const ClientValues& v, std::string_view now) {
  // ?10 is used twice, so a new client starts with equal created_at and updated_at.
  return conn.execute(
      "INSERT INTO clients (id, internal_number, full_name, national_id, primary_phone, normalized_phone, email, "
      "address, notes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
      v.id, v.internal_number, v.full_name, v.national_id, v.primary_phone, v.normalized_phone, v.email, v.address,
      v.notes, now);
}

Status update_client(db::Connection& conn, const ClientValues& v, std::string_view now) {
  // created_at and archived_at are not in the SET list, so editing an archived client leaves it
  // archived.
  QX_TRY(conn.execute(
      "UPDATE clients SET internal_number = ?2, full_name = ?3, national_id = ?4, primary_phone = ?5, "
      "normalized_phone = ?6, email = ?7, address = ?8, notes = ?9, updated_at = ?10 WHERE id = ?1",
      v.id, v.internal_number, v.full_name, v.national_id, v.primary_phone, v.normalized_phone, v.email, v.address,
      v.notes, now));
  // SQLite counts a matched row even when its new values equal the old ones, so zero means that no
  // client has this id.
  if (conn.changes() == 0) return ErrorKind::ClientNotFound;
  return {};
}

Status set_client_archived_row(db::Connection& conn, std::string_view id, bool archive, std::string_view now) {
  // ?3 serves both columns, so a restore moves updated_at too, and archiving an already archived
  // client replaces its earlier archive time.
  QX_TRY(conn.execute(
      "UPDATE clients SET archived_at = CASE WHEN ?2 THEN ?3 ELSE NULL END, updated_at = ?3 WHERE id = ?1", id,
      archive ? 1 : 0, now));
  if (conn.changes() == 0) return ErrorKind::ClientNotFound;
  return {};
}

}  // namespace tavrilo
