/*
 * Passes the client commands on to the functions of the same names in tavrilo and wraps their
 * results as replies; the qualification keeps each wrapper from naming itself.
 */
#include "commands/clients/client_commands.h"

#include "commands/record_support.h"

namespace tavrilo::commands {

Reply client_create(Context& ctx, const ClientCreateInput& input) {
  return text_reply_of(tavrilo::client_create(ctx.app, input));
}

Reply client_update(Context& ctx, const ClientUpdateInput& input) {
  return text_reply_of(tavrilo::client_update(ctx.app, input));
}

Reply client_get(Context& ctx, const std::string& id) { return text_reply_of(tavrilo::client_get(ctx.app, id)); }

Reply client_list(Context& ctx, const ClientListInput& input) {
  return to_reply(tavrilo::client_list(ctx.app, input));
}

}  // namespace tavrilo::commands
