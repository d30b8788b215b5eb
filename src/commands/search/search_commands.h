// The global search and the rebuild of its index on request.
#pragma once

#include <cstdint>
#include <string>

#include "commands/frame.h"
#include "db/record_fields.h"

namespace tavrilo::commands {

Reply search_global(Context& ctx, const std::string& query);
// How many records the rebuilt index holds.
struct SearchRebuildResult {
  std::int64_t indexed_count = 0;
};
RecordFields<SearchRebuildResult> search_rebuild_result_fields();
Result<JsonText> search_rebuild_index(Context& ctx);

}  // namespace tavrilo::commands
