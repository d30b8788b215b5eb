#include "commands/tasks/task_commands.h"

#include "commands/support.h"
#include "commands/tasks/task_records.h"
#include "commands/vault_connection.h"
#include "db/calendar_date.h"

namespace tavrilo::commands {
namespace {

Reply set_completed(const App& app, Call& call, bool completed) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return gated(app, [&] {
    return to_reply(on_vault_connection(app, [&](db::Connection& conn) -> Result<ojson> {
      QX_ASSIGN(TaskRecord task, set_task_completed(conn, *id, completed));
      return to_json(std::move(task));
    }));
  });
}

}  // namespace

Reply task_save(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", task_input_layout());
  QX_ARGS_OK(a);
  return gated(app, [&] {
    // The content is checked before the session, so a bad form answers even while locked.
    if (Status checked = check_task_input(*input); !checked.ok()) return error_reply(checked.error());
    return to_reply(on_vault_connection(app, [&](db::Connection& conn) -> Result<ojson> {
      QX_ASSIGN(TaskRecord saved, save_task(conn, *input));
      return to_json(std::move(saved));
    }));
  });
}

Reply task_list(const App& app, Call& call) {
  Args a(call);
  auto input = a.record("input", task_list_input_layout());
  QX_ARGS_OK(a);
  return gated(app, [&] {
    if (!db::is_iso_date(input->reference_date)) return error_reply(ErrorKind::Validation);
    return to_reply(on_vault_connection(app, [&](db::Connection& conn) -> Result<ojson> {
      QX_ASSIGN(std::vector<TaskRecord> list, list_tasks(conn, *input));
      return to_json(std::move(list));
    }));
  });
}

Reply task_complete(const App& app, Call& call) { return set_completed(app, call, true); }
Reply task_reopen(const App& app, Call& call) { return set_completed(app, call, false); }

Reply task_delete(const App& app, Call& call) {
  Args a(call);
  auto id = a.text("id");
  QX_ARGS_OK(a);
  return gated(app, [&] {
    return to_reply(on_vault_connection(app, [&](db::Connection& conn) -> Result<ojson> {
      QX_TRY(delete_task(conn, *id));
      return ojson(nullptr);
    }));
  });
}

}  // namespace tavrilo::commands
