#include "commands/search/search_commands.h"

#include "commands/record_support.h"
#include "commands/search/search_records.h"
#include "services/search_service.h"

namespace tavrilo::commands {

Reply search_global(const App& app, Call& call) {
  Args a(call);
  auto query = a.text("query");
  QX_ARGS_OK(a);
  return gated(app, [&] {
    return text_reply_of(tavrilo::search_global(app, *query));
  });
}

Reply search_rebuild_index(const App& app, Call&) {
  return gated(app, [&] {
    return reply_of(tavrilo::search_rebuild_index(app), [](std::int64_t count) {
      ojson o = ojson::object();
      o["indexedCount"] = count;
      return o;
    });
  });
}

}  // namespace tavrilo::commands
