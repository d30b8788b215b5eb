#include "commands/hearings/hearing_commands.h"

#include "services/hearing_service.h"

namespace tavrilo::commands {

// The rows are written as the page's text as they are stepped.
Result<JsonText> hearing_list(Context& ctx, const HearingListInput& input) {
  JsonText out = JsonText::for_answer();
  QX_TRY(write_hearings(ctx.db(), input, out));
  return out;
}

}  // namespace tavrilo::commands
