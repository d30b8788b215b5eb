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

}  // namespace tavrilo::db
