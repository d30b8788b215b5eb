// The task commands: each hands its decoded record or id to the task service
// on the vault's connection its row opens.
#pragma once

#include <string>

#include "base/json_text.h"
#include "commands/frame.h"
#include "commands/task_records.h"

namespace tavrilo::commands {

// task_create and task_update: one save, the input's "id" alone decides between
// a new task and a change.
Result<JsonText> task_save(Context& ctx, const TaskInput& input);
Result<JsonText> task_list(Context& ctx, const TaskListInput& input);
Result<JsonText> task_complete(Context& ctx, const std::string& id);
Result<JsonText> task_reopen(Context& ctx, const std::string& id);
Result<ojson> task_delete(Context& ctx, const std::string& id);

}  // namespace tavrilo::commands
