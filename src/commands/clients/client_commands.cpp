#include "commands/clients/client_commands.h"

#include "commands/clients/client_records.h"
#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

Reply set_client_archived_reply(const App& app, Call& call, bool flag) {
  return gated_with_id(app, call,
                       [&](const std::string& id) { return text_reply_of(set_client_archived(app, id, flag)); });
}

}  // namespace

Reply client_create(const App& app, Call& call) {
  return gated_with_input(app, call, kClientCreateInputLayout, [&](const ClientCreateInput& in) {
    return text_reply_of(tavrilo::client_create(app, in));
  });
}

Reply client_update(const App& app, Call& call) {
  return gated_with_input(app, call, kClientUpdateInputLayout, [&](const ClientUpdateInput& in) {
    return text_reply_of(tavrilo::client_update(app, in));
  });
}

Reply client_get(const App& app, Call& call) {
  return gated_with_id(app, call,
                       [&](const std::string& id) { return text_reply_of(tavrilo::client_get(app, id)); });
}

Reply client_list(const App& app, Call& call) {
  return gated_with_input(app, call, kClientListInputLayout, [&](const ClientListInput& in) {
    return to_reply(tavrilo::client_list(app, in));
  });
}

Reply client_archive(const App& app, Call& call) { return set_client_archived_reply(app, call, true); }
Reply client_restore(const App& app, Call& call) { return set_client_archived_reply(app, call, false); }

}  // namespace tavrilo::commands
