#include "commands/powers_of_attorney/power_of_attorney_commands.h"

#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

ojson power_of_attorney_json(const PowerOfAttorneyDetail& d) { return to_json(d); }

}  // namespace

Reply power_of_attorney_save(Context& ctx, PowerOfAttorneyInput& input) {
  return reply_of(save_power_of_attorney(ctx.app, std::move(input)), power_of_attorney_json);
}

Reply power_of_attorney_get(Context& ctx, const std::string& id) {
  return reply_of(get_power_of_attorney(ctx.app, id), power_of_attorney_json);
}

Reply power_of_attorney_list(Context& ctx, const PowerOfAttorneyListInput& input) {
  return text_reply_of(list_powers_of_attorney(ctx.app, input));
}

Reply power_of_attorney_archive(Context& ctx, const std::string& id) {
  return reply_of(set_power_of_attorney_archived(ctx.app, id, true), power_of_attorney_json);
}

Reply power_of_attorney_restore(Context& ctx, const std::string& id) {
  return reply_of(set_power_of_attorney_archived(ctx.app, id, false), power_of_attorney_json);
}

}  // namespace tavrilo::commands
