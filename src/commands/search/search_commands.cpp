#include "commands/search/search_commands.h"

#include "commands/record_support.h"
#include "services/search_service.h"

namespace tavrilo::commands {

Reply search_global(Context& ctx, const std::string& query) {
  return reply_of(tavrilo::search_global(ctx.app, query), [](const std::vector<SearchHit>& hits) {
    return json_array_of(hits, [](const SearchHit& h) {
      ojson o = ojson::object();
      o["entityType"] = h.entity_type;
      o["entityId"] = h.entity_id;
      o["title"] = h.title;
      o["subtitle"] = json_or_null(h.subtitle);
      return o;
    });
  });
}

Reply search_rebuild_index(Context& ctx) {
  return reply_of(tavrilo::search_rebuild_index(ctx.app), [](std::int64_t count) {
    ojson o = ojson::object();
    o["indexedCount"] = count;
    return o;
  });
}

}  // namespace tavrilo::commands
