/*
 * Reads and writes cases with their clients and opponents, and builds the case list as JSON. The
 * field tables tie a record's members and JSON keys to column numbers of the statements, so a
 * statement and its table have to change together. A full case takes two steps: find_case reads
 * the row, then load_case_relations uses its id to fill the clients and opponents. write_cases
 * takes one of two paths, chosen by the same test that shapes list_cases_sql, and both give the
 * same members in the same order.
 */
#include "repositories/case_repository.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "db/linked_names.h"
#include "db/record_fields.h"
#include "db/rows.h"
#include "db/text_fold.h"
#include "repositories/client_repository.h"
#include "repositories/power_of_attorney_repository.h"

namespace tavrilo {
namespace {

// kCaseDetailFields refers to these columns by position, 0 for id up to 16 for judicial_year. A
// column put in the middle would shift the numbers of those after it, so a new one belongs at the
// end.
constexpr std::string_view kCaseColumns =
    "id, internal_number, official_number, official_year, case_type, litigation_degree, court_name, circuit_name, "
    "status, filed_on, closed_on, subject, notes, archived_at, created_at, updated_at, judicial_year";

// Positions 0 to 7 as kCaseOpponentFields numbers them; shared by load_case_relations and
// find_case_opponent.
constexpr std::string_view kOpponentColumns = "id, case_id, full_name, legal_capacity, lawyer_name, phone, address, notes";

// Each read from the columns of its statement below: a case from kCaseColumns,
// an opponent from kOpponentColumns, a case's client and its current power of
// attorney from case_clients_sql().
using CasePoaRef = PowerOfAttorneyRef;
// Numbering starts at 5 because these columns follow the client's five (0 to 4) in the same row of
// case_clients_sql.
constexpr RecordField<CasePoaRef> kPowerOfAttorneyRefFields[] = {
    {"id", 5, &CasePoaRef::id},
    {"internalSequence", 6, &CasePoaRef::internal_sequence},
    {"officialNumber", 7, &CasePoaRef::official_number},
    {"issueYear", 8, &CasePoaRef::issue_year},
    {"archived", 9, &CasePoaRef::archived},
};

using CaseOpponentRow = CaseOpponent;
// The casts are needed for members inherited from CaseOpponentFields: a pointer to such a member
// has the base's type, while the table's entries are typed on the derived record.
constexpr RecordField<CaseOpponentRow> kCaseOpponentFields[] = {
    {"id", 0, &CaseOpponentRow::id},
    {"caseId", 1, &CaseOpponentRow::case_id},
    {"fullName", 2, static_cast<std::string CaseOpponentRow::*>(&CaseOpponentRow::full_name)},
    {"legalCapacity", 3, static_cast<std::optional<std::string> CaseOpponentRow::*>(&CaseOpponentRow::legal_capacity)},
    {"lawyerName", 4, static_cast<std::optional<std::string> CaseOpponentRow::*>(&CaseOpponentRow::lawyer_name)},
    {"phone", 5, static_cast<std::optional<std::string> CaseOpponentRow::*>(&CaseOpponentRow::phone)},
    {"address", 6, static_cast<std::optional<std::string> CaseOpponentRow::*>(&CaseOpponentRow::address)},
    {"notes", 7, static_cast<std::optional<std::string> CaseOpponentRow::*>(&CaseOpponentRow::notes)},
};

// A case's client: its current power of attorney (or null) sits between its
// fields, before its notes.
using CaseClientRow = CaseClientEntry;
// The order of entries is the order of the JSON members; the number is the column, so notes comes
// last here yet is read from column 4. powerOfAttorneyId shares column 5 with the nested record's
// id. The nested entry has -1 as it has no column of its own, and load_case_relations fills it.
constexpr RecordField<CaseClientRow> kCaseClientFields[] = {
    {"clientId", 0, &CaseClientRow::client_id},
    {"fullName", 1, &CaseClientRow::full_name},
    {"internalNumber", 2, &CaseClientRow::internal_number},
    {"legalCapacity", 3, &CaseClientRow::legal_capacity},
    {"powerOfAttorneyId", 5, &CaseClientRow::power_of_attorney_id},
    {"powerOfAttorney", -1,
     nested<&CaseClientRow::power_of_attorney, kPowerOfAttorneyRefFields>("PowerOfAttorneyRef")},
    {"notes", 4, &CaseClientRow::notes},
};

// A case's own fields, then its clients and opponents.
using CaseRow = CaseDetail;
// judicialYear stands beside officialYear for the page although its column is the last, 16. The
// two lists at the end have no column, so a case read by find_case alone has them empty.
constexpr RecordField<CaseRow> kCaseDetailFields[] = {
    {"id", 0, &CaseRow::id},
    {"internalNumber", 1, static_cast<std::string CaseRow::*>(&CaseRow::internal_number)},
    {"officialNumber", 2, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::official_number)},
    {"officialYear", 3, static_cast<std::optional<std::int64_t> CaseRow::*>(&CaseRow::official_year)},
    {"judicialYear", 16, static_cast<std::optional<std::int64_t> CaseRow::*>(&CaseRow::judicial_year)},
    {"caseType", 4, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::case_type)},
    {"litigationDegree", 5, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::litigation_degree),
     &kLitigationDegreeList},
    {"courtName", 6, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::court_name)},
    {"circuitName", 7, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::circuit_name)},
    {"status", 8, static_cast<std::string CaseRow::*>(&CaseRow::status), &kCaseStatusList},
    {"filedOn", 9, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::filed_on)},
    {"closedOn", 10, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::closed_on)},
    {"subject", 11, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::subject)},
    {"notes", 12, static_cast<std::optional<std::string> CaseRow::*>(&CaseRow::notes)},
    {"archivedAt", 13, &CaseRow::archived_at},
    {"createdAt", 14, &CaseRow::created_at},
    {"updatedAt", 15, &CaseRow::updated_at},
    {"clients", -1, nested<&CaseRow::clients, kCaseClientFields>("CaseClientEntry")},
    {"opponents", -1, nested<&CaseRow::opponents, kCaseOpponentFields>("CaseOpponent")},
};


}  // namespace

RecordFields<PowerOfAttorneyRef> power_of_attorney_ref_fields() { return kPowerOfAttorneyRefFields; }
RecordFields<CaseClientEntry> case_client_entry_fields() { return kCaseClientFields; }
RecordFields<CaseOpponent> case_opponent_fields() { return kCaseOpponentFields; }
RecordFields<CaseDetail> case_detail_fields() { return kCaseDetailFields; }

// The comparison is made in SQL, so the row holds 0 or 1 and a missing row stays distinct from an
// active case.
Status ensure_case_not_archived(db::Connection& conn, std::string_view case_id) {
  QX_ASSIGN(db::Statement st, conn.prepare("SELECT archived_at IS NOT NULL FROM cases WHERE id = ?1"));
  QX_TRY(st.bind_all(case_id));
  QX_ASSIGN(bool row, st.step());
  if (!row) return ErrorKind::CaseNotFound;
  if (st.column_bool(0)) return ErrorKind::CaseArchived;
  return {};
}

Result<CaseDetail> find_case(db::Connection& conn, std::string_view case_id) {
  return rows::read_one<CaseRow>(conn, "SELECT " + std::string(kCaseColumns) + " FROM cases WHERE id = ?1",
                                 kCaseDetailFields, ErrorKind::CaseNotFound, case_id);
}

// Clients without a power of attorney stay in the result through the LEFT JOIN, with null in
// columns 5 to 8. Column 9 is 0 for them, since a null archived_at is not "IS NOT NULL", so column
// 5 is the one that tells whether there is a power of attorney.
std::string case_clients_sql() {
  return "SELECT cc.client_id, c.full_name, c.internal_number, cc.legal_capacity, cc.notes, "
         "p.id, p.internal_sequence, p.official_number, p.issue_year, p.archived_at IS NOT NULL "
         "FROM case_clients AS cc "
         "JOIN clients AS c ON c.id = cc.client_id "
         // The current power of attorney is looked up per client over the link
         // index, not by ranking every link of the office.
         "LEFT JOIN powers_of_attorney AS p ON p.id = " +
         current_power_of_attorney_of("cc.client_id") + " WHERE cc.case_id = ?1 ORDER BY c.full_name";
}

// Needs detail.id set, as find_case leaves it. Both lists are built apart and moved in at the end,
// so a failure in either read leaves the detail as it was.
Status load_case_relations(db::Connection& conn, CaseDetail& detail) {
  QX_ASSIGN(db::Statement clients, conn.prepare(case_clients_sql()));
  QX_TRY(clients.bind_all(detail.id));
  std::vector<CaseClientEntry> entries;
  QX_TRY(for_each_row(clients, [&](const db::Statement& row) -> Status {
    CaseClientEntry e;
    QX_TRY(rows::read_record<CaseClientRow>(row, kCaseClientFields, e));
    // Without an id the joined columns are null and there is no record to read, so the optional
    // stays empty and the page gets null.
    if (e.power_of_attorney_id) {
      QX_TRY(rows::read_record<CasePoaRef>(row, kPowerOfAttorneyRefFields, e.power_of_attorney.emplace()));
    }
    entries.push_back(std::move(e));
    return {};
  }));
  QX_ASSIGN(db::Statement opponents,
            conn.prepare("SELECT " + std::string(kOpponentColumns) +
                         " FROM case_opponents WHERE case_id = ?1 "
                         // The stored times drop a fraction's trailing zeros, so their text does
                         // not sort in time order within one second: compare them as times, and
                         // keep the order of insertion where they tie.
                         "ORDER BY julianday(created_at), rowid"));
  QX_TRY(opponents.bind_all(detail.id));
  std::vector<CaseOpponent> opps;
  QX_TRY(for_each_row(opponents, [&](const db::Statement& row) -> Status {
    // Reads straight into the new element; if that fails the half-filled element goes away with
    // the local list.
    QX_TRY(rows::read_record<CaseOpponentRow>(row, kCaseOpponentFields, opps.emplace_back()));
    return {};
  }));
  detail.clients = std::move(entries);
  detail.opponents = std::move(opps);
  return {};
}

// A query that normalizes to nothing counts as absent. list_cases_sql normalizes it the same way,
// so the list is read apart exactly when the statement has neither a client nor a query condition.
// The status and archived filters have no say in this.
bool case_list_reads_relations_apart(const CaseListFilter& filter) {
  return !filter.client_id && !db::normalize_optional_text(filter.query);
}

std::string list_cases_sql(const CaseListFilter& filter, SqlParameters& params) {
  // The statement is made of fixed pieces chosen by which filters are present;
  // values only ever travel as parameters. The names come from an aggregate per
  // case in the order of the case's links (by client id), and the next hearing
  // from the first scheduled one of the case; or, for a list of most of the
  // office, both from the reads beside it (nulls here).
  const bool apart = case_list_reads_relations_apart(filter);
  // Both forms return ten columns in the same places, numbered by kCaseListFields: names are
  // column 6 and the next hearing column 9. The NULLs hold those places when the values are read
  // apart, so the columns between them keep their numbers.
  std::string sql =
      "SELECT c.id, c.internal_number, c.official_number, c.official_year, c.status, c.archived_at, ";
  sql += apart ? "NULL, "
               : "(SELECT json_group_array(cl.full_name) FROM case_clients AS cc JOIN clients AS cl ON cl.id = "
                 "cc.client_id WHERE cc.case_id = c.id), ";
  sql += "c.judicial_year, c.court_name, ";
  // The minimum over no rows is null, so a case without a scheduled hearing still appears in the
  // list.
  sql += apart ? "NULL "
               : "(SELECT min(h.hearing_date) FROM hearings AS h WHERE h.case_id = c.id AND h.status = 'SCHEDULED') ";
  // The constant true condition lets each filter below start with AND, whichever of them are
  // present.
  sql += "FROM cases AS c WHERE 1";
  if (!filter.include_archived) sql += " AND c.archived_at IS NULL";
  if (filter.status) sql += " AND c.status = " + params.add(*filter.status);
  if (filter.client_id)
    sql += " AND c.id IN (SELECT case_id FROM case_clients WHERE client_id = " + params.add(*filter.client_id) + ")";
  const std::optional<std::string> query = db::normalize_optional_text(filter.query);
  if (query) {
    // The pattern is added once and its placeholder text is repeated in the three LIKEs below. The
    // query is folded here and the columns by qx_normalize, so both sides are compared in folded
    // form.
    const std::string p = params.add(db::build_like_pattern(db::normalize_search_text(*query)));
    // Joining with a null gives null in SQL, so without the coalesce calls a case lacking a court
    // name could not be found by its number. The spaces keep fields apart yet let a query span
    // neighbours: number 345 and year 2020 read as "345 2020". The outer parentheses hold the ORs
    // together, or a match on a client's name would bypass the archived and status filters.
    sql += " AND (qx_normalize(c.internal_number || ' ' || coalesce(c.official_number, '') || ' ' || "
           "coalesce(CAST(c.official_year AS TEXT), '') || ' ' || coalesce(CAST(c.judicial_year AS TEXT), '') || ' ' || "
           "coalesce(c.court_name, '') || ' ' || coalesce(c.circuit_name, '') || ' ' || coalesce(c.case_type, '')) "
           "LIKE " + p + " ESCAPE '\\' "
           "OR EXISTS (SELECT 1 FROM case_clients AS qc JOIN clients AS ql ON ql.id = qc.client_id "
           "WHERE qc.case_id = c.id AND qx_normalize(ql.full_name) LIKE " + p + " ESCAPE '\\') "
           "OR EXISTS (SELECT 1 FROM case_opponents AS qo "
           "WHERE qo.case_id = c.id AND qx_normalize(qo.full_name) LIKE " + p + " ESCAPE '\\'))";
  }
  return sql;
}

std::string_view case_list_next_hearings_sql() {
  // Every scheduled hearing in the index's order, of which the first of each
  // case is its earliest: an aggregate of each case's dates copied and
  // compared every date of the office into its running minimum.
  return "SELECT case_id, hearing_date FROM hearings WHERE status = 'SCHEDULED' ORDER BY case_id, hearing_date";
}

// Sorted by client id within a case, which fixes the order of the names written for that case.
std::string_view case_list_links_sql() {
  return "SELECT case_id, client_id FROM case_clients ORDER BY case_id, client_id";
}

namespace {

using CLI = CaseListItem;
// The list's row as the page receives it, from the columns of list_cases_sql.
constexpr RecordField<CLI> kCaseListFields[] = {
    {"id", 0, &CLI::id},
    {"internalNumber", 1, &CLI::internal_number},
    {"officialNumber", 2, &CLI::official_number},
    {"officialYear", 3, &CLI::official_year},
    {"judicialYear", 7, &CLI::judicial_year},
    {"status", 4, &CLI::status, &kCaseStatusList},
    {"clientNames", 6, &CLI::client_names},
    {"archivedAt", 5, &CLI::archived_at},
    {"courtName", 8, &CLI::court_name},
    {"nextHearingDate", 9, &CLI::next_hearing_date},
};
// These two are places in kCaseListFields, not column numbers, though here they coincide:
// judicialYear, for one, is at place 4 and read from column 7. Moving an entry in the table means
// changing them too, because write_cases cuts the table at these places.
constexpr std::size_t kCaseListNamesField = 6;
constexpr std::size_t kCaseListHearingField = 9;

}  // namespace

RecordFields<CaseListItem> case_list_item_fields() { return kCaseListFields; }

// Rows are collected in a list of their own and reach `out` only after the last one was read, so a
// failed read adds nothing to it.
Status write_cases(db::Connection& conn, const CaseListFilter& filter, JsonText& out) {
  SqlParameters params;
  QX_ASSIGN(db::Statement st, conn.prepare(list_cases_sql(filter, params)));
  QX_TRY(params.bind(st));
  const RecordFields<CLI> fields = kCaseListFields;
  rows::NaturallyOrderedRows list;
  if (!case_list_reads_relations_apart(filter)) {
    // Rank 0 is an active case and 1 an archived one, which puts the active ones first; the
    // internal number in column 1 orders the cases within a rank.
    QX_TRY(for_each_row(st, [&](const db::Statement& row) -> Status {
      // The key's and the rank's columns are checked as the members are written.
      JsonText& item = list.next(row.column_text_view(1), row.column_is_null(5) ? 0 : 1);
      return rows::write_row(item, row, fields);
    }));
  } else {
    // The first row is read before the rest: while the list's statement is
    // under way, the reads beside it are made in the same read transaction, so
    // from the same state of the database.
    QX_ASSIGN(bool first, st.step());
    // With no case to show, the three office-wide reads are skipped and an empty list is written.
    if (first) {
      // The names in the order of each case's links (by client id), as the
      // aggregate per case takes them from the links' key.
      // Each case's next hearing is its record's text, found with its links.
      QX_ASSIGN(db::Statement clients, conn.prepare(client_names_sql()));
      QX_ASSIGN(db::Statement links, conn.prepare(case_list_links_sql()));
      QX_ASSIGN(db::Statement hearings, conn.prepare(case_list_next_hearings_sql()));
      db::LinkedNames names;
      QX_TRY(names.read(clients, links, &hearings));
      // Writes one item by hand in the table's order: the entries before the names, the names, the
      // entries between, then the hearing. This has to match what write_row gives on the other
      // path, or the page would get different items depending on the filter.
      auto add = [&](const db::Statement& row) -> Status {
        JsonText& item = list.next(row.column_text_view(1), row.column_is_null(5) ? 0 : 1);
        item.begin_object();
        // Entries 0 to 5, id through status.
        QX_TRY(rows::write_members(item, row, fields.first(kCaseListNamesField)));
        const std::string_view id = row.column_text_view(fields[0].column);  // already written as text
        const db::LinkedNames::Record beside = names.find(id);
        item.key(fields[kCaseListNamesField].key);
        item.begin_array();
        for (std::uint32_t client : beside.clients) {
          // A name that cannot be written as text fails the whole list instead of leaving a gap in
          // it.
          if (!db::write_readable_text(item, names.name(client)))
            return AppError(ErrorKind::Sql, "unreadable name list");
        }
        item.end_array();
        // From place 7, 9 - 6 - 1 = 2 entries: archivedAt and courtName.
        QX_TRY(rows::write_members(item, row, fields.subspan(kCaseListNamesField + 1, kCaseListHearingField - kCaseListNamesField - 1)));
        item.key(fields[kCaseListHearingField].key);
        // No scheduled hearing was found for this case; the key is still written, with null, as
        // the subselect's null is on the other path.
        if (beside.text) {
          item.string(*beside.text);
        } else {
          item.null();
        }
        item.end_object();
        return {};
      };
      // The statement already stands on its first row, and for_each_row goes on from the next one,
      // so this row has to be added by itself.
      QX_TRY(add(st));
      QX_TRY(for_each_row(st, add));
    }
  }
  list.write(out);
  return {};
}

// Stores the cases row alone; clients and opponents have their own writers. created_at fills both
// times through ?14, so the record's updated_at is not read, and archived_at is left out, so a new
// case starts active.
Status insert_case(db::Connection& conn, const CaseDetail& r) {
  return conn.execute(
      "INSERT INTO cases (id, internal_number, official_number, official_year, case_type, litigation_degree, "
      "court_name, circuit_name, status, filed_on, closed_on, subject, notes, created_at, updated_at, judicial_year) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14, ?15)",
      r.id, r.internal_number, r.official_number, r.official_year, r.case_type, r.litigation_degree, r.court_name,
      r.circuit_name, r.status, r.filed_on, r.closed_on, r.subject, r.notes, r.created_at, r.judicial_year);
}

// Leaves created_at and archived_at alone, whatever the record holds in them; archiving goes
// through set_case_archived_row.
Status update_case_row(db::Connection& conn, const CaseDetail& r) {
  QX_TRY(conn.execute(
      "UPDATE cases SET internal_number = ?2, official_number = ?3, official_year = ?4, case_type = ?5, "
      "litigation_degree = ?6, court_name = ?7, circuit_name = ?8, status = ?9, filed_on = ?10, closed_on = ?11, "
      "subject = ?12, notes = ?13, updated_at = ?14, judicial_year = ?15 WHERE id = ?1",
      r.id, r.internal_number, r.official_number, r.official_year, r.case_type, r.litigation_degree, r.court_name,
      r.circuit_name, r.status, r.filed_on, r.closed_on, r.subject, r.notes, r.updated_at, r.judicial_year));
  // SQLite counts a matched row as changed even when the new values equal the old, so zero means
  // that no row has this id.
  if (conn.changes() == 0) return ErrorKind::CaseNotFound;
  return {};
}

// Unlike its neighbours it does not look at the number of changed rows, so an unknown id passes
// without an error.
Status touch_case(db::Connection& conn, std::string_view case_id, std::string_view now) {
  return conn.execute("UPDATE cases SET updated_at = ?2 WHERE id = ?1", case_id, now);
}

// Archiving a case that is already archived replaces its earlier archived_at with `now`.
// updated_at moves in both directions.
Status set_case_archived_row(db::Connection& conn, std::string_view case_id, bool archive, std::string_view now) {
  QX_TRY(conn.execute(
      "UPDATE cases SET archived_at = CASE WHEN ?2 THEN ?3 ELSE NULL END, updated_at = ?3 WHERE id = ?1", case_id,
      archive ? 1 : 0, now));
  if (conn.changes() == 0) return ErrorKind::CaseNotFound;
  return {};
}

// Runs in the order checks, upserts, deletes. If a write fails midway, the earlier ones remain
// until the caller's transaction is rolled back. For a case with clients A and B and the list B,
// C: C is added, B updated, and A removed.
Status replace_case_clients(db::Connection& conn, std::string_view case_id, const std::vector<CaseClientInput>& clients,
                            std::string_view now) {
  if (clients.empty()) return ErrorKind::CaseMustHaveClient;
  // Holds views into the ids of `clients`, which has to stay unchanged for the whole call.
  std::unordered_set<std::string_view> listed;
  for (const auto& c : clients)
    if (!listed.insert(c.client_id).second) return ErrorKind::Validation;

  QX_ASSIGN(db::Statement archived, conn.prepare("SELECT archived_at IS NOT NULL FROM clients WHERE id = ?1"));
  QX_ASSIGN(db::Statement linked,
            conn.prepare("SELECT EXISTS (SELECT 1 FROM case_clients WHERE case_id = ?1 AND client_id = ?2)"));
  // An archived client is accepted only if already linked to this case, so a case can still be
  // edited after one of its clients was archived. Active clients skip the link lookup.
  for (const auto& c : clients) {
    // A prepared statement has to be reset before SQLite takes new values for it, and this one is
    // used again for each client.
    archived.reset();
    QX_TRY(archived.bind_all(c.client_id));
    QX_ASSIGN(bool found, archived.step());
    if (!found) return ErrorKind::ClientNotFound;
    if (!archived.column_bool(0)) continue;
    linked.reset();
    QX_TRY(linked.bind_all(case_id, c.client_id));
    QX_ASSIGN(bool row, linked.step());
    if (!row || !linked.column_bool(0)) return ErrorKind::ClientArchived;
  }

  // A client who paid on this case has to remain on it. With a payment from B, the list holding
  // just A is turned down here, before anything is written.
  QX_ASSIGN(db::Statement payers, conn.prepare("SELECT DISTINCT payer_client_id FROM payments WHERE case_id = ?1"));
  QX_TRY(payers.bind_all(case_id));
  QX_TRY(for_each_row(payers, [&](const db::Statement& row) -> Status {
    if (!listed.contains(row.column_text_view(0))) return ErrorKind::CaseClientHasPayments;
    return {};
  }));

  // An existing link is updated in place rather than deleted and added again, so it keeps its
  // created_at; a new link gets `now` for both times.
  QX_ASSIGN(db::Statement upsert,
            conn.prepare("INSERT INTO case_clients (case_id, client_id, legal_capacity, notes, created_at, updated_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?5) ON CONFLICT (case_id, client_id) DO UPDATE SET "
                         "legal_capacity = excluded.legal_capacity, notes = excluded.notes, "
                         "updated_at = excluded.updated_at"));
  for (const auto& c : clients) QX_TRY(upsert.execute(case_id, c.client_id, c.legal_capacity, c.notes, now));

  // Read after the upserts, so the listed clients are all present and whatever else turns up is to
  // be removed.
  QX_ASSIGN(db::Statement current, conn.prepare("SELECT client_id FROM case_clients WHERE case_id = ?1"));
  QX_TRY(current.bind_all(case_id));
  std::vector<std::string> gone;
  // The ids are copied because a row's text does not outlast the step to the next row, and the
  // deletes wait until this read is over so that the table is not changed under it.
  QX_TRY(for_each_row(current, [&](const db::Statement& row) {
    if (!listed.contains(row.column_text_view(0))) gone.push_back(row.column_text(0));
  }));
  if (!gone.empty()) {
    QX_ASSIGN(db::Statement remove, conn.prepare("DELETE FROM case_clients WHERE case_id = ?1 AND client_id = ?2"));
    for (const auto& id : gone) QX_TRY(remove.execute(case_id, id));
  }
  return {};
}

Result<CaseOpponent> find_case_opponent(db::Connection& conn, std::string_view opponent_id) {
  return rows::read_one<CaseOpponentRow>(
      conn, "SELECT " + std::string(kOpponentColumns) + " FROM case_opponents WHERE id = ?1", kCaseOpponentFields,
      ErrorKind::CaseNotFound, opponent_id);
}

// The record carries no times of its own, so `now` becomes both created_at and updated_at;
// load_case_relations later sorts by the former.
Status insert_case_opponent(db::Connection& conn, const CaseOpponent& o, std::string_view now) {
  return conn.execute(
      "INSERT INTO case_opponents (id, case_id, full_name, legal_capacity, lawyer_name, phone, address, notes, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
      o.id, o.case_id, o.full_name, o.legal_capacity, o.lawyer_name, o.phone, o.address, o.notes, now);
}

// case_id is not among the columns set, so an opponent stays with its case even if `o` names
// another. The answer is read back from the table and therefore carries the stored case_id.
Result<CaseOpponent> update_case_opponent_row(db::Connection& conn, const CaseOpponent& o, std::string_view now) {
  QX_TRY(conn.execute(
      "UPDATE case_opponents SET full_name = ?2, legal_capacity = ?3, lawyer_name = ?4, phone = ?5, address = ?6, "
      "notes = ?7, updated_at = ?8 WHERE id = ?1",
      o.id, o.full_name, o.legal_capacity, o.lawyer_name, o.phone, o.address, o.notes, now));
  if (conn.changes() == 0) return ErrorKind::CaseNotFound;
  return find_case_opponent(conn, o.id);
}

// Deleting an id that has no row succeeds too; a caller who must tell the difference has to call
// find_case_opponent first.
Status delete_case_opponent(db::Connection& conn, std::string_view opponent_id) {
  return conn.execute("DELETE FROM case_opponents WHERE id = ?1", opponent_id);
}

}  // namespace tavrilo
