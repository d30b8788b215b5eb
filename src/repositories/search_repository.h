// The statements on search_index: the global search query, the upsert of one
// entry and the clear of the whole table. Every call runs on the caller's
// connection and inside its transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo {

struct SearchHit {
  std::string entity_type;
  std::string entity_id;
  std::string title;
  std::optional<std::string> subtitle;
};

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

 private:
  SearchEntryWriter(db::Statement st, std::string now) : st_(std::move(st)), now_(std::move(now)) {}
  db::Statement st_;
  std::string now_;
};

Status clear_search_index(db::Connection& conn);

}  // namespace tavrilo
