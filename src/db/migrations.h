// The embedded list of schema migrations, versions 1 to 6 in ascending order.
// The database's layout is created and changed only by these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tavrilo::db {

struct Migration {
  std::int64_t version;
  std::string_view sql;  // one batch, run inside the migration's own transaction
};

std::span<const Migration> migrations();

// The indexes that the list statements need beyond those the migrations made,
// one CREATE INDEX IF NOT EXISTS each. An index changes no table and no row,
// and a build that does not know one simply never uses it, so they carry no
// schema version: a vault gains the missing ones whenever a session opens it
// (ensure_list_indexes), and a backup that lacks them restores as it is.
std::span<const std::string_view> list_indexes();

}  // namespace tavrilo::db
