#include "repositories/power_of_attorney_repository.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "db/linked_names.h"
#include "db/record_fields.h"
#include "db/rows.h"
#include "db/text_fold.h"
#include "repositories/client_repository.h"

namespace tavrilo {
namespace {

constexpr std::string_view kPowerOfAttorneyColumns =
    "id, internal_sequence, official_number, issue_year, issue_date, notary_office, notes, archived_at, created_at, "
    "updated_at";

// Each read from the columns of its statement: a power of attorney from
// kPowerOfAttorneyColumns, a client and a lawyer of it from their statements in
// load_power_of_attorney_relations, which also fills the nested lists and the
// case ids.
using PoaClientRow = PowerOfAttorneyClientRef;
constexpr RecordField<PoaClientRow> kPowerOfAttorneyClientFields[] = {
    {"id", 0, &PoaClientRow::id},
    {"fullName", 1, &PoaClientRow::full_name},
    {"internalNumber", 2, &PoaClientRow::internal_number},
};

using PoaLawyerRow = PowerOfAttorneyLawyer;
constexpr RecordField<PoaLawyerRow> kPowerOfAttorneyLawyerFields[] = {
    {"id", 0, &PoaLawyerRow::id},
    {"fullName", 1, &PoaLawyerRow::full_name},
    {"barNumber", 2, &PoaLawyerRow::bar_number},
    {"notes", 3, &PoaLawyerRow::notes},
};

using PoaRow = PowerOfAttorneyDetail;
// A power of attorney's own fields, then its clients, lawyers and case ids.
constexpr RecordField<PoaRow> kPowerOfAttorneyDetailFields[] = {
    {"id", 0, &PoaRow::id},
    {"internalSequence", 1, static_cast<std::string PoaRow::*>(&PoaRow::internal_sequence)},
    {"officialNumber", 2, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::official_number)},
    {"issueYear", 3, static_cast<std::optional<std::int64_t> PoaRow::*>(&PoaRow::issue_year)},
    {"issueDate", 4, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::issue_date)},
    {"notaryOffice", 5, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::notary_office)},
    {"notes", 6, static_cast<std::optional<std::string> PoaRow::*>(&PoaRow::notes)},
    {"archivedAt", 7, &PoaRow::archived_at},
    {"createdAt", 8, &PoaRow::created_at},
    {"updatedAt", 9, &PoaRow::updated_at},
    {"clients", -1, nested<&PoaRow::clients, kPowerOfAttorneyClientFields>("PowerOfAttorneyClientRef")},
    {"lawyers", -1, nested<&PoaRow::lawyers, kPowerOfAttorneyLawyerFields>("PowerOfAttorneyLawyer")},
    {"caseIds", -1, &PoaRow::case_ids},
};

// A listed power of attorney's clients in order of name, then id, both compared
// byte by byte as SQLite's BINARY collation compares them; a client's id is
// unique among them, so no two pairs tie.
Status order_clients_by_name(PowerOfAttorneyListItem& item) {
  auto& names = item.client_names;
  auto& ids = item.client_ids;
  if (names.size() != ids.size()) return AppError(ErrorKind::Sql, "unreadable name list");
  if (names.size() < 2) return {};
  std::vector<std::size_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (const int c = names[a].compare(names[b]); c != 0) return c < 0;
    return ids[a] < ids[b];
  });
  std::vector<std::string> sorted_names, sorted_ids;
  sorted_names.reserve(order.size());
  sorted_ids.reserve(order.size());
  for (std::size_t i : order) {
    sorted_names.push_back(std::move(names[i]));
    sorted_ids.push_back(std::move(ids[i]));
  }
  names = std::move(sorted_names);
  ids = std::move(sorted_ids);
  return {};
}

}  // namespace

RecordFields<PowerOfAttorneyDetail> power_of_attorney_detail_fields() { return kPowerOfAttorneyDetailFields; }
RecordFields<PowerOfAttorneyClientRef> power_of_attorney_client_ref_fields() { return kPowerOfAttorneyClientFields; }
RecordFields<PowerOfAttorneyLawyer> power_of_attorney_lawyer_fields() { return kPowerOfAttorneyLawyerFields; }

std::string current_power_of_attorney_of(std::string_view client_column) {
  // Active first, then the newest, then the smallest id. The stored times drop
  // a fraction's trailing zeros, so their text does not sort in time order
  // within one second: they are compared as times.
  return "(SELECT cur_link.power_of_attorney_id FROM power_of_attorney_clients AS cur_link "
         "JOIN powers_of_attorney AS cur_poa ON cur_poa.id = cur_link.power_of_attorney_id "
         "WHERE cur_link.client_id = " +
         std::string(client_column) +
         " ORDER BY cur_poa.archived_at IS NULL DESC, julianday(cur_poa.created_at) DESC, cur_poa.id LIMIT 1)";
}

std::string power_of_attorney_case_ids_sql() {
  return "SELECT DISTINCT cc.case_id FROM power_of_attorney_clients AS mine "
         "JOIN case_clients AS cc ON cc.client_id = mine.client_id "
         "WHERE mine.power_of_attorney_id = ?1 AND " +
         current_power_of_attorney_of("mine.client_id") + " = ?1 ORDER BY cc.case_id";
}

Status insert_power_of_attorney(db::Connection& conn, const PowerOfAttorneyDetail& r) {
  return conn.execute(
      "INSERT INTO powers_of_attorney (id, internal_sequence, official_number, issue_year, issue_date, "
      "notary_office, notes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
      r.id, r.internal_sequence, r.official_number, r.issue_year, r.issue_date, r.notary_office, r.notes,
      r.created_at);
}

Status update_power_of_attorney_row(db::Connection& conn, const PowerOfAttorneyDetail& r) {
  QX_TRY(conn.execute(
      "UPDATE powers_of_attorney SET internal_sequence = ?2, official_number = ?3, issue_year = ?4, issue_date = ?5, "
      "notary_office = ?6, notes = ?7, updated_at = ?8 WHERE id = ?1",
      r.id, r.internal_sequence, r.official_number, r.issue_year, r.issue_date, r.notary_office, r.notes,
      r.updated_at));
  if (conn.changes() == 0) return ErrorKind::PowerOfAttorneyNotFound;
  return {};
}

Status set_power_of_attorney_archived_row(db::Connection& conn, std::string_view id, bool archive,
                                          std::string_view now) {
  QX_TRY(conn.execute(
      "UPDATE powers_of_attorney SET archived_at = CASE WHEN ?2 THEN ?3 ELSE NULL END, updated_at = ?3 WHERE id = ?1",
      id, archive ? 1 : 0, now));
  if (conn.changes() == 0) return ErrorKind::PowerOfAttorneyNotFound;
  return {};
}

Status replace_power_of_attorney_clients(db::Connection& conn, std::string_view id,
                                         const std::vector<std::string>& client_ids, std::string_view now) {
  QX_ASSIGN(db::Statement stored_links,
            conn.prepare("SELECT client_id FROM power_of_attorney_clients WHERE power_of_attorney_id = ?1"));
  QX_TRY(stored_links.bind_all(id));
  std::unordered_set<std::string> stored;
  QX_TRY(for_each_row(stored_links, [&](const db::Statement& row) { stored.insert(row.column_text(0)); }));
  const std::unordered_set<std::string_view> listed(client_ids.begin(), client_ids.end());

  std::vector<std::string> gone;
  for (const auto& c : stored)
    if (!listed.contains(c)) gone.push_back(c);
  if (!gone.empty()) {
    QX_ASSIGN(db::Statement remove, conn.prepare("DELETE FROM power_of_attorney_clients "
                                                 "WHERE power_of_attorney_id = ?1 AND client_id = ?2"));
    for (const auto& c : gone) QX_TRY(remove.execute(id, c));
  }

  QX_ASSIGN(db::Statement exists, conn.prepare("SELECT 1 FROM clients WHERE id = ?1"));
  QX_ASSIGN(db::Statement insert, conn.prepare("INSERT INTO power_of_attorney_clients "
                                               "(power_of_attorney_id, client_id, created_at) VALUES (?1, ?2, ?3)"));
  for (const auto& c : client_ids) {
    if (stored.contains(c)) continue;
    // A client removed meanwhile is named as such, not as a broken foreign key.
    exists.reset();
    QX_TRY(exists.bind_all(c));
    QX_ASSIGN(bool found, exists.step());
    if (!found) return ErrorKind::ClientNotFound;
    QX_TRY(insert.execute(id, c, now));
  }
  return {};
}

Status replace_power_of_attorney_lawyers(db::Connection& conn, std::string_view id,
                                         const std::vector<PowerOfAttorneyLawyer>& lawyers, std::string_view now) {
  QX_TRY(conn.execute("DELETE FROM power_of_attorney_lawyers WHERE power_of_attorney_id = ?1", id));
  if (lawyers.empty()) return {};
  QX_ASSIGN(db::Statement insert,
            conn.prepare("INSERT INTO power_of_attorney_lawyers (id, power_of_attorney_id, full_name, bar_number, "
                         "notes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)"));
  for (const auto& l : lawyers) QX_TRY(insert.execute(l.id, id, l.full_name, l.bar_number, l.notes, now));
  return {};
}

Result<PowerOfAttorneyDetail> find_power_of_attorney(db::Connection& conn, std::string_view id) {
  return rows::read_one<PoaRow>(
      conn, "SELECT " + std::string(kPowerOfAttorneyColumns) + " FROM powers_of_attorney WHERE id = ?1",
      kPowerOfAttorneyDetailFields, ErrorKind::PowerOfAttorneyNotFound, id);
}

Status load_power_of_attorney_relations(db::Connection& conn, PowerOfAttorneyDetail& detail) {
  QX_ASSIGN(db::Statement clients,
            conn.prepare("SELECT c.id, c.full_name, c.internal_number FROM power_of_attorney_clients AS pc "
                         "JOIN clients AS c ON c.id = pc.client_id WHERE pc.power_of_attorney_id = ?1 "
                         "ORDER BY c.full_name, c.id"));
  QX_TRY(clients.bind_all(detail.id));
  std::vector<PowerOfAttorneyClientRef> refs;
  QX_TRY(for_each_row(clients, [&](const db::Statement& row) -> Status {
    return rows::read_record<PoaClientRow>(row, kPowerOfAttorneyClientFields, refs.emplace_back());
  }));

  QX_ASSIGN(db::Statement lawyers,
            conn.prepare("SELECT id, full_name, bar_number, notes FROM power_of_attorney_lawyers "
                         "WHERE power_of_attorney_id = ?1 ORDER BY full_name, rowid"));
  QX_TRY(lawyers.bind_all(detail.id));
  std::vector<PowerOfAttorneyLawyer> named;
  QX_TRY(for_each_row(lawyers, [&](const db::Statement& row) -> Status {
    return rows::read_record<PoaLawyerRow>(row, kPowerOfAttorneyLawyerFields, named.emplace_back());
  }));

  QX_ASSIGN(db::Statement cases, conn.prepare(power_of_attorney_case_ids_sql()));
  QX_TRY(cases.bind_all(detail.id));
  std::vector<std::string> case_ids;
  QX_TRY(for_each_row(cases, [&](const db::Statement& row) { case_ids.push_back(row.column_text(0)); }));

  detail.clients = std::move(refs);
  detail.lawyers = std::move(named);
  detail.case_ids = std::move(case_ids);
  return {};
}

bool power_of_attorney_list_reads_clients_apart(const PowerOfAttorneyListFilter& filter) {
  return !filter.client_id && !db::normalize_optional_text(filter.query);
}

std::string select_powers_of_attorney_sql(const PowerOfAttorneyListFilter& filter, SqlParameters& params) {
  // A list narrowed by a client or a query aggregates names and ids as JSON
  // arrays over the same rows, so they come in one order and a name holding
  // any separator ("شركة النيل، فرع الجيزة") keeps its id beside it; a list of
  // most of the office reads them beside it (power_of_attorney_links_sql). In
  // both the pairs are put in order of name, then id, after the read (see
  // order_clients_by_name), where an ORDER BY in the aggregates built two
  // temporary trees for every power of attorney. Records whose sequences fold
  // alike are listed in order of id: the grouped statement reads them in that
  // order, and the other one's records are put in it. The statement is made of
  // fixed pieces; values only travel as parameters.
  const bool apart = power_of_attorney_list_reads_clients_apart(filter);
  std::string sql = "SELECT p.id, p.internal_sequence, p.official_number, p.issue_year, p.archived_at";
  sql += apart ? " FROM powers_of_attorney AS p WHERE 1"
               : ", json_group_array(cl.full_name), json_group_array(cl.id) "
                 "FROM powers_of_attorney AS p "
                 "LEFT JOIN power_of_attorney_clients AS pc ON pc.power_of_attorney_id = p.id "
                 "LEFT JOIN clients AS cl ON cl.id = pc.client_id WHERE 1";
  if (!filter.include_archived) sql += " AND p.archived_at IS NULL";
  if (filter.client_id)
    sql += " AND p.id IN (SELECT power_of_attorney_id FROM power_of_attorney_clients WHERE client_id = " +
           params.add(*filter.client_id) + ")";
  const std::optional<std::string> query = db::normalize_optional_text(filter.query);
  if (query) {
    const std::string q = params.add(db::build_like_pattern(db::normalize_search_text(*query)));
    sql += " AND (qx_normalize(p.internal_sequence || ' ' || coalesce(p.official_number, '') || ' ' || "
           "coalesce(p.notary_office, '')) LIKE " + q + " ESCAPE '\\' "
           "OR EXISTS (SELECT 1 FROM power_of_attorney_clients AS qc JOIN clients AS ql ON ql.id = qc.client_id "
           "WHERE qc.power_of_attorney_id = p.id AND qx_normalize(ql.full_name) LIKE " + q + " ESCAPE '\\'))";
  }
  if (!apart) sql += " GROUP BY p.id";
  return sql;
}

std::string_view power_of_attorney_links_sql() {
  return "SELECT power_of_attorney_id, client_id FROM power_of_attorney_clients "
         "ORDER BY power_of_attorney_id, client_id";
}

namespace {

using PLI = PowerOfAttorneyListItem;
// The list's row as the page receives it, from the columns of
// select_powers_of_attorney_sql; the clients (no column: they are read apart)
// are written between its head and its tail.
constexpr RecordField<PLI> kPowerOfAttorneyListFields[] = {
    {"id", 0, &PLI::id},
    {"internalSequence", 1, &PLI::internal_sequence},
    {"officialNumber", 2, &PLI::official_number},
    {"issueYear", 3, &PLI::issue_year},
    {"clientNames", -1, &PLI::client_names},
    {"clientIds", -1, &PLI::client_ids},
    {"archivedAt", 4, &PLI::archived_at},
};
const RecordFields<PLI> kPowerOfAttorneyListHead = RecordFields<PLI>(kPowerOfAttorneyListFields).first(4);
const RecordFields<PLI> kPowerOfAttorneyListTail = RecordFields<PLI>(kPowerOfAttorneyListFields).last(1);

void write_power_of_attorney_clients(JsonText& out, const std::vector<std::string_view>& names,
                                     const std::vector<std::string_view>& ids) {
  out.key("clientNames");
  out.begin_array();
  for (std::string_view n : names) out.string(n);
  out.end_array();
  out.key("clientIds");
  out.begin_array();
  for (std::string_view i : ids) out.string(i);
  out.end_array();
}

// The same for clients read beside the list, whose texts are checked as they
// are written: a name or id that is not UTF-8 fails the list as its aggregate
// could not be read back.
Status write_linked_power_of_attorney_clients(JsonText& out, const db::LinkedNames& linked,
                                              const std::vector<std::uint32_t>& clients) {
  out.key("clientNames");
  out.begin_array();
  for (std::uint32_t c : clients)
    if (!db::write_readable_text(out, linked.name(c))) return AppError(ErrorKind::Sql, "unreadable name list");
  out.end_array();
  out.key("clientIds");
  out.begin_array();
  for (std::uint32_t c : clients)
    if (!db::write_readable_text(out, linked.id(c))) return AppError(ErrorKind::Sql, "unreadable name list");
  out.end_array();
  return {};
}

}  // namespace

RecordFields<PowerOfAttorneyListItem> power_of_attorney_list_item_fields() { return kPowerOfAttorneyListFields; }

Status write_powers_of_attorney(db::Connection& conn, const PowerOfAttorneyListFilter& filter, JsonText& out) {
  SqlParameters params;
  QX_ASSIGN(db::Statement st, conn.prepare(select_powers_of_attorney_sql(filter, params)));
  QX_TRY(params.bind(st));
  rows::NaturallyOrderedRows list;
  std::vector<std::string_view> names, ids;
  auto add = [&](const db::Statement& row, auto clients_of) -> Status {
    // The key's, the rank's and the id's columns are checked as the members are written.
    JsonText& item = list.next(row.column_text_view(1), row.column_is_null(4) ? 0 : 1, row.column_text_view(0));
    item.begin_object();
    QX_TRY(rows::write_members<PLI>(item, row, kPowerOfAttorneyListHead));
    QX_TRY(clients_of(item, row));
    QX_TRY(rows::write_members<PLI>(item, row, kPowerOfAttorneyListTail));
    item.end_object();
    return {};
  };
  if (!power_of_attorney_list_reads_clients_apart(filter)) {
    QX_TRY(for_each_row(st, [&](const db::Statement& row) {
      return add(row, [&](JsonText& item, const db::Statement& r) -> Status {
        PowerOfAttorneyListItem pairs;
        QX_ASSIGN(pairs.client_names, read_text_array(r.column_text_view(5)));
        QX_ASSIGN(pairs.client_ids, read_text_array(r.column_text_view(6)));
        QX_TRY(order_clients_by_name(pairs));
        names.assign(pairs.client_names.begin(), pairs.client_names.end());
        ids.assign(pairs.client_ids.begin(), pairs.client_ids.end());
        write_power_of_attorney_clients(item, names, ids);
        return {};
      });
    }));
  } else {
    // The first row is read before the clients: while the list's statement is
    // under way, they are read in the same read transaction, so from the same
    // state of the database.
    QX_ASSIGN(bool first, st.step());
    if (first) {
      QX_ASSIGN(db::Statement clients, conn.prepare(client_names_sql()));
      QX_ASSIGN(db::Statement links, conn.prepare(power_of_attorney_links_sql()));
      db::LinkedNames linked;
      QX_TRY(linked.read(clients, links));
      std::vector<std::uint32_t> order;
      auto clients_of = [&](JsonText& item, const db::Statement& r) -> Status {
        const auto of = linked.of(r.column_text_view(0));  // the id, already written as text
        order.assign(of.begin(), of.end());
        // In order of name, then id, as order_clients_by_name puts them.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
          if (const int c = linked.name(a).compare(linked.name(b)); c != 0) return c < 0;
          return linked.id(a) < linked.id(b);
        });
        return write_linked_power_of_attorney_clients(item, linked, order);
      };
      QX_TRY(add(st, clients_of));
      QX_TRY(for_each_row(st, [&](const db::Statement& row) { return add(row, clients_of); }));
    }
  }
  list.write(out);
  return {};
}

}  // namespace tavrilo
