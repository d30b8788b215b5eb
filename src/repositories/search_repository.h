// The statements on search_index: the global search query, the upsert of one
// entry and the clear of the whole table. Every call runs on the caller's
// connection and inside its transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "db/connection.h"
#include "db/record_description.h"
#include "db/record_fields.h"

namespace tavrilo {

// The kinds of record a hit names, as the page reads them.
inline constexpr std::string_view kSearchEntityTypes[] = {"CLIENT", "CASE", "POWER_OF_ATTORNEY"};
inline constexpr ValueList kSearchEntityTypeList{"SearchEntityType", kSearchEntityTypes};

struct SearchHit {
  std::string entity_type;  // one of kSearchEntityTypes
  std::string entity_id;
  std::string title;
  std::optional<std::string> subtitle;
};

// A hit's fields as the page receives them, each read from its column of
// query_search_index's statement.
RecordFields<SearchHit> search_hit_fields();

// One entry as the writers compose it.
struct SearchEntry {
  std::string_view entity_type;  // "CLIENT", "CASE", "POWER_OF_ATTORNEY"
  std::string entity_id;
  std::string title;
  std::optional<std::string> subtitle;
  std::string normalized_text;
};

// Entries whose folded text contains the first pattern, or the second when
// given; ordered by kind, then title, in plain text order.
Result<std::vector<SearchHit>> query_search_index(db::Connection& conn, std::string_view pattern,
                                                  const std::optional<std::string>& digits_pattern);

// Writes entries with one prepared upsert: inserts, or replaces the title,
// subtitle, text and time of the entry of the same kind and id.
class SearchEntryWriter {
 public:
  static Result<SearchEntryWriter> prepare(db::Connection& conn, std::string now);
  Status write(const SearchEntry& entry);

  // For a full rebuild over the index as it stands. The index's entries are
  // read once; an entry found exactly as composed (title, subtitle and text)
  // is not written again, any other is written as `write` does, and
  // `finish_rebuild` then stamps every entry with the rebuild's time. The rows
  // end up as if every entry had been written, while a rebuild at every unlock
  // (which finds almost every entry current) spends one statement on them
  // instead of one per entry.
  static Result<SearchEntryWriter> prepare_rebuild(db::Connection& conn, std::string now);
  // Without `prepare_rebuild`, the same as `write`.
  Status rewrite(const SearchEntry& entry);
  Status finish_rebuild();

 private:
  // An entry as the index holds it, by kind and id.
  struct Held {
    std::string title;
    std::optional<std::string> subtitle;
    std::string normalized_text;
  };

  SearchEntryWriter(db::Connection& conn, db::Statement st, std::string now)
      : conn_(&conn), st_(std::move(st)), now_(std::move(now)) {}
  db::Connection* conn_;
  db::Statement st_;
  std::optional<std::unordered_map<std::string, Held>> held_;
  std::string now_;
};

// Drops the entries of clients, cases and powers of attorney that no longer
// exist: with the rewrites above, the full rebuild.
Status drop_orphan_search_entries(db::Connection& conn);

}  // namespace tavrilo
