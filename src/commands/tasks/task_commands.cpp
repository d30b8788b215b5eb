#include "commands/tasks/task_commands.h"

#include "services/task_service.h"

namespace tavrilo::commands {

Result<JsonText> task_save(Context& ctx, const TaskInput& input) {
  QX_ASSIGN(TaskRecord saved, save_task(ctx.db(), input));
  return answer_json(saved);
}

Result<JsonText> task_list(Context& ctx, const TaskListInput& input) {
  JsonText out;
  QX_TRY(write_tasks(ctx.db(), input, out));
  return out;
}

Result<JsonText> task_complete(Context& ctx, const std::string& id) {
  QX_ASSIGN(TaskRecord task, set_task_completed(ctx.db(), id, true));
  return answer_json(task);
}

Result<JsonText> task_reopen(Context& ctx, const std::string& id) {
  QX_ASSIGN(TaskRecord task, set_task_completed(ctx.db(), id, false));
  return answer_json(task);
}

Result<ojson> task_delete(Context& ctx, const std::string& id) {
  QX_TRY(delete_task(ctx.db(), id));
  return ojson(nullptr);
}

}  // namespace tavrilo::commands
