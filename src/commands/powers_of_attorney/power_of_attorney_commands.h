// The power-of-attorney commands: each hands its decoded record or id to the
// power-of-attorney service, under the gate its row takes.
#pragma once

#include <string>

#include "commands/frame.h"
#include "commands/powers_of_attorney/power_of_attorney_records.h"

namespace tavrilo::commands {

// Both creating and updating: the input's id alone chooses between them.
Reply power_of_attorney_save(Context& ctx, PowerOfAttorneyInput& input);
Reply power_of_attorney_get(Context& ctx, const std::string& id);
Reply power_of_attorney_list(Context& ctx, const PowerOfAttorneyListInput& input);

}  // namespace tavrilo::commands
