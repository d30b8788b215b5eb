#include "commands/tasks/task_commands.h"

#include "commands/support.h"
#include "commands/task_records.h"
#include "services/task_service.h"

namespace tavrilo::commands {
namespace {

Reply set_completed(const App& app, Call& call, bool completed) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<JsonText> {
    QX_ASSIGN(TaskRecord task, set_task_completed(conn, *id, completed));
    return answer_json(task);
  });
}

}  // namespace

Reply task_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", task_input_layout());
  QX_ARGS_OK(a);
  // The content is checked before the session, so a bad form answers even while locked.
  return vault_command(
      app,
      [&] { return validate_task_input(*input); },
      [&](db::Connection& conn) -> Result<JsonText> {
        QX_ASSIGN(TaskRecord saved, save_task(conn, *input));
        return answer_json(saved);
      });
}

Reply task_list(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", task_list_input_layout());
  QX_ARGS_OK(a);
  return vault_command(
      app,
      [&] { return validate_task_list_input(*input); },
      [&](db::Connection& conn) -> Result<JsonText> {
        JsonText out;
        QX_TRY(write_tasks(conn, *input, out));
        return out;
      });
}

Reply task_complete(const App& app, Call& call) { return set_completed(app, call, true); }
Reply task_reopen(const App& app, Call& call) { return set_completed(app, call, false); }

Reply task_delete(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_TRY(delete_task(conn, *id));
    return ojson(nullptr);
  });
}

}  // namespace tavrilo::commands
