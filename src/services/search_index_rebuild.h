// The full rebuild of the global search index, run once per unlock.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo {

// In one transaction: deletes every entry of search_index and writes one per
// client, case and power of attorney. Returns the number of entries written;
// on failure nothing is committed.
Result<std::int64_t> rebuild_search_index_in_transaction(db::Connection& conn);

}  // namespace tavrilo
