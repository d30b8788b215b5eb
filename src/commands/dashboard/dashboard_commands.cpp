#include "commands/dashboard/dashboard_commands.h"

#include "commands/support.h"
#include "services/dashboard_summary.h"

namespace tavrilo::commands {

Reply dashboard_get_summary(const App& app, Call& call) {
  Args a(call);
  auto today = a.text("today");
  QX_ARGS_OK(a);
  // One connection serves the four reads: the gate is held across them, so
  // nothing can change between them, and a locked vault is still the first answer.
  return vault_command(app, [&](db::Connection& conn) -> Result<JsonText> {
    JsonText out;
    QX_TRY(write_dashboard_summary(conn, *today, out));
    return out;
  });
}

}  // namespace tavrilo::commands
