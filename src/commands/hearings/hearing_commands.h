// The hearing commands: each hands its decoded record or id to the hearing
// service on the vault's connection its row opens. The rows name the service
// itself (commands/service_work.h); the list, whose writer takes a choice of
// its own, keeps a handler.
#pragma once

#include <string>

#include "base/json_text.h"
#include "commands/frame.h"
#include "commands/hearing_records.h"

namespace tavrilo::commands {

Result<JsonText> hearing_list(Context& ctx, const HearingListInput& input);

}  // namespace tavrilo::commands
