// The case commands: each hands its decoded record or id to the case service,
// under the gate its row takes.
#pragma once

#include <string>

#include "commands/cases/case_records.h"
#include "commands/frame.h"

namespace tavrilo::commands {

Reply case_create(Context& ctx, CaseCreateInput& input);
Reply case_update(Context& ctx, CaseUpdateInput& input);
Reply case_get(Context& ctx, const std::string& id);
Reply case_list(Context& ctx, const CaseListInput& input);
Reply case_set_clients(Context& ctx, const CaseSetClientsInput& input);
Reply case_add_opponent(Context& ctx, const CaseOpponentInput& input);
Reply case_update_opponent(Context& ctx, const CaseOpponentUpdateInput& input);
Status case_remove_opponent(Context& ctx, const std::string& id);

}  // namespace tavrilo::commands
