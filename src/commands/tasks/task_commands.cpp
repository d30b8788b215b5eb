/*
 * Completes or reopens a task through one service call, true or false, and answers with the record
 * that call returns, or its error.
 */
#include "commands/tasks/task_commands.h"

#include "services/task_service.h"

namespace tavrilo::commands {

Result<JsonText> task_complete(Context& ctx, const std::string& id) {
  QX_ASSIGN(TaskRecord task, set_task_completed(ctx.db(), id, true));
  return answer_json(task);
}

Result<JsonText> task_reopen(Context& ctx, const std::string& id) {
  QX_ASSIGN(TaskRecord task, set_task_completed(ctx.db(), id, false));
  return answer_json(task);
}

}  // namespace tavrilo::commands
