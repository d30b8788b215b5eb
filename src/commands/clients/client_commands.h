// The client commands: each hands its decoded record or id to the client
// service, under the gate its row takes.
#pragma once

#include <string>

#include "commands/clients/client_records.h"
#include "commands/frame.h"

namespace tavrilo::commands {

Reply client_create(Context& ctx, const ClientCreateInput& input);
Reply client_update(Context& ctx, const ClientUpdateInput& input);
Reply client_get(Context& ctx, const std::string& id);
Reply client_list(Context& ctx, const ClientListInput& input);

}  // namespace tavrilo::commands
