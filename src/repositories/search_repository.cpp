/*
 * Searches search_index by LIKE patterns and keeps its rows current through one prepared upsert. A
 * full rebuild starts with prepare_rebuild, which copies the present rows into memory, passes its
 * entries through rewrite, and ends with finish_rebuild, which stamps the rows that rewrite
 * skipped. Entries whose records are gone are removed apart from the writer, by
 * drop_orphan_search_entries.
 */
#include "repositories/search_repository.h"

#include "db/record_fields.h"
#include "db/rows.h"

namespace tavrilo {
namespace {

// A hit as the page receives it, from the columns of query_search_index's statement.
constexpr RecordField<SearchHit> kSearchHitFields[] = {
    {"entityType", 0, &SearchHit::entity_type, &kSearchEntityTypeList},
    {"entityId", 1, &SearchHit::entity_id},
    {"title", 2, &SearchHit::title},
    {"subtitle", 3, &SearchHit::subtitle},
};

}  // namespace

RecordFields<SearchHit> search_hit_fields() { return kSearchHitFields; }

// Patterns are bound as given: the caller adds the % wildcards and puts a backslash before a
// literal %, _ or backslash. Without wildcards a pattern has to match the whole normalized text.
Result<std::vector<SearchHit>> query_search_index(db::Connection& conn, std::string_view pattern,
                                                  const std::optional<std::string>& digits_pattern) {
  QX_ASSIGN(db::Statement st,
            conn.prepare(digits_pattern
                             ? "SELECT entity_type, entity_id, title, subtitle FROM search_index "
                               "WHERE normalized_text LIKE ?1 ESCAPE '\\' OR normalized_text LIKE ?2 ESCAPE '\\' "
                               "ORDER BY entity_type, title"
                             : "SELECT entity_type, entity_id, title, subtitle FROM search_index "
                               "WHERE normalized_text LIKE ?1 ESCAPE '\\' ORDER BY entity_type, title"));
  QX_TRY(st.bind_text(1, pattern));
  if (digits_pattern) QX_TRY(st.bind_text(2, *digits_pattern));
  std::vector<SearchHit> hits;
  QX_TRY(for_each_row(st, [&](const db::Statement& row) -> Status {
    return rows::read_record<SearchHit>(row, kSearchHitFields, hits.emplace_back());
  }));
  return hits;
}

Result<SearchEntryWriter> SearchEntryWriter::prepare(db::Connection& conn, std::string now) {
  QX_ASSIGN(db::Statement st,
            conn.prepare("INSERT INTO search_index (entity_type, entity_id, title, subtitle, normalized_text, "
                         "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (entity_type, entity_id) DO UPDATE "
                         "SET title = excluded.title, subtitle = excluded.subtitle, "
                         "normalized_text = excluded.normalized_text, updated_at = excluded.updated_at"));
  return SearchEntryWriter(conn, std::move(st), std::move(now));
}

Status SearchEntryWriter::write(const SearchEntry& e) {
  return st_.execute(e.entity_type, e.entity_id, e.title, e.subtitle, e.normalized_text, now_);
}

namespace {

// CLIENT and 42 give CLIENT/42. The kinds contain no slash, so the first one ends the kind and two
// different pairs cannot share a key, even if an id holds a slash.
std::string held_key(std::string_view entity_type, std::string_view entity_id) {
  std::string key;
  key.reserve(entity_type.size() + 1 + entity_id.size());
  key += entity_type;
  key += '/';
  key += entity_id;
  return key;
}

}  // namespace

Result<SearchEntryWriter> SearchEntryWriter::prepare_rebuild(db::Connection& conn, std::string now) {
  QX_ASSIGN(SearchEntryWriter writer, prepare(conn, std::move(now)));
  QX_ASSIGN(db::Statement st,
            conn.prepare("SELECT entity_type, entity_id, title, subtitle, normalized_text FROM search_index"));
  // Set even when the index is empty, since a held_ with a value is what marks a rebuild for
  // rewrite and finish_rebuild.
  auto& held = writer.held_.emplace();
  QX_TRY(for_each_row(st, [&](const db::Statement& row) -> Status {
    held.emplace(held_key(row.column_text_view(0), row.column_text_view(1)),
                 Held{std::string(row.column_text_view(2)), row.column_optional_text(3),
                      std::string(row.column_text_view(4))});
    return {};
  }));
  return writer;
}

// Compares with the rows as prepare_rebuild read them. A write does not refresh that copy, so the
// comparison is sound for one rewrite per kind and id in a rebuild.
Status SearchEntryWriter::rewrite(const SearchEntry& e) {
  if (held_) {
    const auto found = held_->find(held_key(e.entity_type, e.entity_id));
    if (found != held_->end() && found->second.title == e.title && found->second.subtitle == e.subtitle &&
        found->second.normalized_text == e.normalized_text)
      return {};
  }
  return write(e);
}

Status SearchEntryWriter::finish_rebuild() {
  if (!held_) return {};
  // From here rewrite acts as write, and a second finish_rebuild does nothing.
  held_.reset();
  // IS NOT also matches a null time, which <> would pass over; rows already written with now_ are
  // left alone.
  return conn_->execute("UPDATE search_index SET updated_at = ?1 WHERE updated_at IS NOT ?1", now_);
}

// An entry of any other kind matches none of the three branches and stays.
Status drop_orphan_search_entries(db::Connection& conn) {
  return conn.execute(
      "DELETE FROM search_index WHERE "
      "(entity_type = 'CLIENT' AND entity_id NOT IN (SELECT id FROM clients)) OR "
      "(entity_type = 'CASE' AND entity_id NOT IN (SELECT id FROM cases)) OR "
      "(entity_type = 'POWER_OF_ATTORNEY' AND entity_id NOT IN (SELECT id FROM powers_of_attorney))");
}

}  // namespace tavrilo
