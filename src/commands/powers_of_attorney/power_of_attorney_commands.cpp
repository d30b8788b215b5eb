#include "commands/powers_of_attorney/power_of_attorney_commands.h"

#include "commands/powers_of_attorney/power_of_attorney_records.h"
#include "commands/record_support.h"

namespace tavrilo::commands {
namespace {

Reply save(const App& app, Call& call) {
  return gated_with_input(app, call, kPowerOfAttorneyInputLayout, [&](PowerOfAttorneyInput& in) {
    return text_reply_of(save_power_of_attorney(app, std::move(in)));
  });
}

Reply set_power_of_attorney_archived_reply(const App& app, Call& call, bool flag) {
  return gated_with_id(app, call, [&](const std::string& id) {
    return text_reply_of(set_power_of_attorney_archived(app, id, flag));
  });
}

}  // namespace

Reply power_of_attorney_create(const App& app, Call& call) { return save(app, call); }
Reply power_of_attorney_update(const App& app, Call& call) { return save(app, call); }

Reply power_of_attorney_get(const App& app, Call& call) {
  return gated_with_id(app, call,
                       [&](const std::string& id) { return text_reply_of(get_power_of_attorney(app, id)); });
}

Reply power_of_attorney_list(const App& app, Call& call) {
  return gated_with_input(app, call, kPowerOfAttorneyListInputLayout, [&](const PowerOfAttorneyListInput& in) {
    return to_reply(list_powers_of_attorney(app, in));
  });
}

Reply power_of_attorney_archive(const App& app, Call& call) { return set_power_of_attorney_archived_reply(app, call, true); }
Reply power_of_attorney_restore(const App& app, Call& call) { return set_power_of_attorney_archived_reply(app, call, false); }

}  // namespace tavrilo::commands
