#include "commands/dashboard/dashboard_commands.h"

#include "services/dashboard_summary.h"

namespace tavrilo::commands {

// One connection serves the four reads: the gate is held across them, so
// nothing can change between them, and a locked vault is still the first answer.
Result<JsonText> dashboard_get_summary(Context& ctx, const std::string& today) {
  JsonText out = JsonText::for_answer();
  QX_TRY(write_dashboard_summary(ctx.db(), today, out));
  return out;
}

}  // namespace tavrilo::commands
