#include "commands/clients/client_commands.h"

#include "commands/clients/client_records.h"
#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

ojson client_json(const ClientDetail& c) { return to_json(c); }

Reply set_client_archived_reply(const App& app, Call& call, bool flag) {
  return gated_with_id(app, call,
                       [&](const std::string& id) { return reply_of(set_client_archived(app, id, flag), client_json); });
}

}  // namespace

Reply client_create(const App& app, Call& call) {
  return gated_with_input(app, call, kClientCreateInputLayout, [&](const ClientCreateInput& in) {
    return reply_of(tavrilo::client_create(app, in), client_json);
  });
}

Reply client_update(const App& app, Call& call) {
  return gated_with_input(app, call, kClientUpdateInputLayout, [&](const ClientUpdateInput& in) {
    return reply_of(tavrilo::client_update(app, in), client_json);
  });
}

Reply client_get(const App& app, Call& call) {
  return gated_with_id(app, call,
                       [&](const std::string& id) { return reply_of(tavrilo::client_get(app, id), client_json); });
}

Reply client_list(const App& app, Call& call) {
  return gated_with_input(app, call, kClientListInputLayout, [&](const ClientListInput& in) {
    return reply_of(tavrilo::client_list(app, in), [](const std::vector<ClientListItem>& items) {
      return json_array_of(items, [](const ClientListItem& i) { return to_json(i); });
    });
  });
}

Reply client_archive(const App& app, Call& call) { return set_client_archived_reply(app, call, true); }
Reply client_restore(const App& app, Call& call) { return set_client_archived_reply(app, call, false); }

}  // namespace tavrilo::commands
