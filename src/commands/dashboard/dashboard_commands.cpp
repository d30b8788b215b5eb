#include "commands/dashboard/dashboard_commands.h"

#include "commands/hearing_records.h"
#include "commands/json_fields.h"
#include "commands/support.h"
#include "commands/task_records.h"
#include "services/dashboard_summary.h"

namespace tavrilo::commands {

Reply dashboard_get_summary(const App& app, Call& call) {
  Args a(call);
  auto today = a.text("today");
  QX_ARGS_OK(a);
  // One connection serves the four reads: the gate is held across them, so
  // nothing can change between them, and a locked vault is still the first answer.
  return vault_command(app, [&](db::Connection& conn) -> Result<ojson> {
    QX_ASSIGN(DashboardSummary s, read_dashboard_summary(conn, *today));
    return JsonRecord(4)
        .add("todayHearings", to_json(std::move(s.today_hearings)))
        .add("todayTasks", to_json(std::move(s.today_tasks)))
        .add("overdueTasks", to_json(std::move(s.overdue_tasks)))
        .add("upcomingHearings", to_json(std::move(s.upcoming_hearings)))
        .take();
  });
}

}  // namespace tavrilo::commands
