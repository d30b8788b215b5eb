/*
 * Passes a decoded record or id to the service through ctx.app and turns its result into the
 * page's reply.
 */
#include "commands/powers_of_attorney/power_of_attorney_commands.h"

#include "commands/powers_of_attorney/power_of_attorney_records.h"
#include "commands/record_support.h"

namespace tavrilo::commands {

// The service receives the input as an rvalue, so the caller must not read it afterwards.
Reply power_of_attorney_save(Context& ctx, PowerOfAttorneyInput& input) {
  return text_reply_of(save_power_of_attorney(ctx.app, std::move(input)));
}

Reply power_of_attorney_get(Context& ctx, const std::string& id) {
  return text_reply_of(get_power_of_attorney(ctx.app, id));
}

Reply power_of_attorney_list(Context& ctx, const PowerOfAttorneyListInput& input) {
  return to_reply(list_powers_of_attorney(ctx.app, input));
}

}  // namespace tavrilo::commands
