// The task commands: each hands its decoded record or id to the task service
// on the vault's connection its row opens. The rows name the service itself
// (commands/service_work.h); completing and reopening, one service call with
// a choice, keep handlers.
#pragma once

#include <string>

#include "base/json_text.h"
#include "commands/frame.h"
#include "commands/task_records.h"

namespace tavrilo::commands {

Result<JsonText> task_complete(Context& ctx, const std::string& id);
Result<JsonText> task_reopen(Context& ctx, const std::string& id);

}  // namespace tavrilo::commands
