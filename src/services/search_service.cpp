/*
 * Builds the searchable text of clients, cases and powers of attorney, and answers queries against
 * it. Three composing functions define what an entry contains, and both the single-record writers
 * and the full rebuild go through them, so an entry has the same text whichever path wrote it.
 * Queries are normalized by the same function as that text, which is what lets the two match. The
 * single-record functions open no transaction and rely on their caller for one; only the rebuild
 * has a variant that brings its own.
 */
#include "services/search_service.h"

#include "db/database.h"
#include "db/text_fold.h"
#include "db/rows.h"
#include "services/session_database.h"

namespace tavrilo {
namespace {

// These overloads let text and numbers be listed side by side in an entry. An absent value gives
// an empty string, whereas a present 0 gives "0".
std::string part(const std::optional<std::string>& v) { return v.value_or(std::string()); }
std::string part(std::optional<std::int64_t> v) { return v ? std::to_string(*v) : std::string(); }

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ' ';
    out += n;
  }
  return out;
}

// The parts joined with one space each (an absent part still takes its place),
// then folded.
std::string fold_parts(std::initializer_list<std::string_view> parts) {
  // A flag marks the first part, because testing for empty text would drop the separator after an
  // empty first part. The parts "12", "" and "7" give "12", two spaces and "7" before folding.
  std::string text;
  bool first = true;
  for (std::string_view p : parts) {
    if (!first) text += ' ';
    text += p;
    first = false;
  }
  return db::normalize_search_text(text);
}

// Reads the source rows of one kind (all of them into memory first), composes
// each row's entry and writes it. `client_filter` narrows the rows to those that
// name one client: it is bound to ?1.
template <class Compose>
Result<std::int64_t> write_entries(db::Connection& conn, SearchEntryWriter& writer, const std::string& sql,
                                   std::optional<std::string_view> client_filter, Compose compose) {
  QX_ASSIGN(db::Statement st, conn.prepare(sql));
  // The filter and the SQL must agree: a statement containing ?1 needs a value here, and one
  // without it must get none, since binding a parameter that does not exist is an error in SQLite.
  if (client_filter) QX_TRY(st.bind_text(1, *client_filter));
  std::vector<SearchEntry> entries;
  QX_TRY(for_each_row(st, [&](const db::Statement& row) -> Status {
    QX_ASSIGN(SearchEntry e, compose(row));
    entries.push_back(std::move(e));
    return {};
  }));
  // Writing starts only after the last row has been read. The returned count is the number of
  // source rows, whether or not an entry's text had changed.
  for (const auto& e : entries) QX_TRY(writer.rewrite(e));
  return static_cast<std::int64_t>(entries.size());
}

Result<std::int64_t> write_client_entries(db::Connection& conn, SearchEntryWriter& writer) {
  return write_entries(conn, writer, "SELECT id, internal_number, full_name, primary_phone FROM clients", {},
                       [](const db::Statement& row) -> Result<SearchEntry> {
                         return client_search_entry(row.column_text_view(0), row.column_text_view(1),
                                                    row.column_text_view(2), row.column_optional_text(3));
                       });
}

// Every case, or the cases of one client.
Result<std::int64_t> write_case_entries(db::Connection& conn, SearchEntryWriter& writer,
                                        std::optional<std::string_view> client_id) {
  // The client names arrive as one JSON array per case, so a case with three clients is still one
  // row and yields one entry. Sorting the names keeps the composed text the same from one rebuild
  // to the next, so an unchanged case is not taken for a changed one.
  std::string sql =
      "SELECT c.id, c.internal_number, c.official_number, c.official_year, c.judicial_year, c.court_name, "
      "(SELECT json_group_array(cl.full_name ORDER BY cl.full_name) FROM case_clients AS cc "
      "JOIN clients AS cl ON cl.id = cc.client_id WHERE cc.case_id = c.id) FROM cases AS c";
  // The condition selects cases, not names: the subquery above still lists all clients of each
  // selected case, so its entry stays complete when only one client is being reindexed.
  if (client_id) sql += " WHERE c.id IN (SELECT case_id FROM case_clients WHERE client_id = ?1)";
  return write_entries(conn, writer, sql, client_id, [](const db::Statement& row) -> Result<SearchEntry> {
    QX_ASSIGN(std::vector<std::string> names, read_text_array(row.column_text_view(6)));
    return case_search_entry(row.column_text_view(0), row.column_text_view(1), row.column_optional_text(2),
                             row.column_optional_int64(3), row.column_optional_int64(4), row.column_optional_text(5),
                             names);
  });
}

// Every power of attorney, or those of one client.
Result<std::int64_t> write_power_of_attorney_entries(db::Connection& conn, SearchEntryWriter& writer,
                                                     std::optional<std::string_view> client_id) {
  // Built like the case query, with the names as a sorted JSON array in the last column. The
  // column numbers read below follow this select list and must change with it.
  std::string sql =
      "SELECT p.id, p.internal_sequence, p.official_number, p.notary_office, "
      "(SELECT json_group_array(cl.full_name ORDER BY cl.full_name) FROM power_of_attorney_clients AS pc "
      "JOIN clients AS cl ON cl.id = pc.client_id WHERE pc.power_of_attorney_id = p.id) "
      "FROM powers_of_attorney AS p";
  if (client_id)
    sql += " WHERE p.id IN (SELECT power_of_attorney_id FROM power_of_attorney_clients WHERE client_id = ?1)";
  return write_entries(conn, writer, sql, client_id, [](const db::Statement& row) -> Result<SearchEntry> {
    QX_ASSIGN(std::vector<std::string> names, read_text_array(row.column_text_view(4)));
    return power_of_attorney_search_entry(row.column_text_view(0), row.column_text_view(1),
                                          row.column_optional_text(2), row.column_optional_text(3), names);
  });
}

}  // namespace

// The phone goes in twice, as stored and as bare digits. A phone kept as "010-123 45" can thus
// also be found as "01012345", however its separators were typed.
SearchEntry client_search_entry(std::string_view id, std::string_view internal_number, std::string_view full_name,
                                const std::optional<std::string>& primary_phone) {
  const std::string phone = part(primary_phone);
  const std::string digits = db::keep_ascii_digits(db::fold_arabic_digits(phone));
  return SearchEntry{"CLIENT", std::string(id), std::string(full_name), primary_phone,
                     fold_parts({internal_number, full_name, phone, digits})};
}

SearchEntry case_search_entry(std::string_view id, std::string_view internal_number,
                              const std::optional<std::string>& official_number,
                              std::optional<std::int64_t> official_year, std::optional<std::int64_t> judicial_year,
                              const std::optional<std::string>& court_name, const std::vector<std::string>& client_names) {
  // The strings made by the helper calls are temporaries passed on as views. They live until the
  // end of this full expression, which is long enough because the folding copies them into its own
  // text. Holding such views in a variable for later use would leave them dangling.
  return SearchEntry{"CASE", std::string(id), std::string(internal_number), official_number,
                     fold_parts({internal_number, part(official_number), part(official_year), part(judicial_year),
                                 part(court_name), joined(client_names)})};
}

SearchEntry power_of_attorney_search_entry(std::string_view id, std::string_view internal_sequence,
                                           const std::optional<std::string>& official_number,
                                           const std::optional<std::string>& notary_office,
                                           const std::vector<std::string>& client_names) {
  // The record's notes and its lawyers are not part of the text, so a change to those alone leaves
  // the searchable text as it was.
  return SearchEntry{"POWER_OF_ATTORNEY", std::string(id), std::string(internal_sequence), official_number,
                     fold_parts({internal_sequence, part(official_number), part(notary_office), joined(client_names)})};
}

Status index_client(db::Connection& conn, const ClientDetail& c, const std::string& now) {
  QX_ASSIGN(SearchEntryWriter writer, SearchEntryWriter::prepare(conn, now));
  return writer.write(client_search_entry(c.id, c.internal_number, c.full_name, c.primary_phone));
}

Status index_case(db::Connection& conn, const CaseDetail& d, const std::string& now) {
  QX_ASSIGN(SearchEntryWriter writer, SearchEntryWriter::prepare(conn, now));
  std::vector<std::string> names;
  names.reserve(d.clients.size());
  // The names are taken from the record as loaded, so its relations must be present before this
  // call; with an empty client list the case is indexed without names.
  for (const auto& c : d.clients) names.push_back(c.full_name);
  return writer.write(case_search_entry(d.id, d.internal_number, d.official_number, d.official_year, d.judicial_year,
                                        d.court_name, names));
}

Status index_power_of_attorney(db::Connection& conn, const PowerOfAttorneySearchSource& p, const std::string& now) {
  QX_ASSIGN(SearchEntryWriter writer, SearchEntryWriter::prepare(conn, now));
  return writer.write(
      power_of_attorney_search_entry(p.id, p.internal_sequence, p.official_number, p.notary_office, p.client_names));
}

// A client's name is also part of the text of its cases and powers of attorney, so a renamed
// client needs those entries rewritten too. They are composed from the tables, not from `c`, so
// the client's row must already hold the new name when this runs. One writer and one `now` serve
// the whole group.
Status reindex_client_and_dependents(db::Connection& conn, const ClientDetail& c, const std::string& now) {
  QX_ASSIGN(SearchEntryWriter writer, SearchEntryWriter::prepare(conn, now));
  QX_TRY(writer.write(client_search_entry(c.id, c.internal_number, c.full_name, c.primary_phone)));
  QX_TRY(write_case_entries(conn, writer, c.id));
  QX_TRY(write_power_of_attorney_entries(conn, writer, c.id));
  return {};
}

Result<CaseDetail> load_case_detail(db::Connection& conn, std::string_view case_id) {
  QX_ASSIGN(CaseDetail detail, find_case(conn, case_id));
  QX_TRY(load_case_relations(conn, detail));
  return detail;
}

Result<std::int64_t> rebuild_search_index(db::Connection& conn) {
  // Over the index as it stands rather than from empty: the entries of records
  // gone are dropped, the entries that changed are written and the rest only
  // stamped, which spares a rebuild at every unlock the b-tree work (and the
  // allocations SQLCipher locks and wipes one by one) of inserting them all.
  QX_ASSIGN(SearchEntryWriter writer, SearchEntryWriter::prepare_rebuild(conn, db::format_timestamp_now()));
  // Finishing comes last, after the entries of all three kinds have gone through the writer. An
  // error at any step returns at once, so this function should run inside a transaction that can
  // undo the steps already done.
  QX_TRY(drop_orphan_search_entries(conn));
  QX_ASSIGN(std::int64_t clients, write_client_entries(conn, writer));
  QX_ASSIGN(std::int64_t cases, write_case_entries(conn, writer, std::nullopt));
  QX_ASSIGN(std::int64_t powers, write_power_of_attorney_entries(conn, writer, std::nullopt));
  QX_TRY(writer.finish_rebuild());
  // The total counts each record visited, including those whose entry was already up to date: 3
  // clients, 2 cases and 1 power of attorney give 6.
  return clients + cases + powers;
}

Result<std::int64_t> rebuild_search_index_in_transaction(db::Connection& conn) {
  QX_ASSIGN(db::Transaction tx, conn.begin_transaction());
  QX_ASSIGN(std::int64_t count, rebuild_search_index(conn));
  // The count is handed out only after a successful commit; an earlier error leaves the old index
  // in place.
  QX_TRY(tx.commit());
  return count;
}

Result<std::vector<SearchHit>> search_global(const App& app, std::string_view query) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<std::vector<SearchHit>> {
    const std::string pattern = db::build_like_pattern(db::normalize_search_text(query));
    // Digits are taken from the raw query and matched as a second pattern, so a phone typed with
    // separators can meet the bare digits stored in a client's entry.
    const std::string digits = db::keep_ascii_digits(db::fold_arabic_digits(query));
    std::optional<std::string> digits_pattern;
    // Fewer than three digits would match far too many entries, so no digit pattern is made for
    // them. The query "flat 12" searches by text alone, while "010-12" also searches for "01012".
    if (digits.size() >= 3) digits_pattern = db::build_like_pattern(digits);
    return query_search_index(conn, pattern, digits_pattern);
  });
}

Result<std::int64_t> search_rebuild_index(const App& app) {
  return with_vault_database(app, [&](db::Connection& conn) -> Result<std::int64_t> {
    return rebuild_search_index_in_transaction(conn);
  });
}

}  // namespace tavrilo
