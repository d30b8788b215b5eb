#include "commands/search/search_commands.h"

#include "commands/record_support.h"
#include "commands/search/search_records.h"
#include "services/search_service.h"

namespace tavrilo::commands {

Reply search_global(Context& ctx, const std::string& query) {
  return text_reply_of(tavrilo::search_global(ctx.app, query));
}

Reply search_rebuild_index(Context& ctx) {
  return reply_of(tavrilo::search_rebuild_index(ctx.app), [](std::int64_t count) {
    ojson o = ojson::object();
    o["indexedCount"] = count;
    return o;
  });
}

}  // namespace tavrilo::commands
