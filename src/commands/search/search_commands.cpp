/*
 * Answers a global search and an index rebuild by calling the services of the same names, whose
 * tavrilo:: prefix tells them apart from these handlers.
 */
#include "commands/search/search_commands.h"

#include "commands/record_support.h"
#include "commands/search/search_records.h"
#include "db/record_fields.h"
#include "services/search_service.h"

namespace tavrilo::commands {

Reply search_global(Context& ctx, const std::string& query) {
  return text_reply_of(tavrilo::search_global(ctx.app, query));
}

namespace {

constexpr RecordField<SearchRebuildResult> kSearchRebuildResultFields[] = {
    {"indexedCount", -1, &SearchRebuildResult::indexed_count},
};

}  // namespace

RecordFields<SearchRebuildResult> search_rebuild_result_fields() { return kSearchRebuildResultFields; }

Result<JsonText> search_rebuild_index(Context& ctx) {
  // A failed rebuild returns its error here; a count of 12 becomes an indexedCount of 12.
  QX_ASSIGN(std::int64_t count, tavrilo::search_rebuild_index(ctx.app));
  return record_text(kSearchRebuildResultFields, SearchRebuildResult{count});
}

}  // namespace tavrilo::commands
