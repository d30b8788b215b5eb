#include "commands/hearings/hearing_commands.h"

#include "services/hearing_service.h"

namespace tavrilo::commands {

Result<JsonText> hearing_save(Context& ctx, const HearingInput& input) {
  QX_ASSIGN(HearingRecord saved, save_hearing(ctx.db(), input));
  return answer_json(saved);
}

Result<JsonText> hearing_get(Context& ctx, const std::string& id) {
  QX_ASSIGN(HearingRecord hearing, find_hearing(ctx.db(), id));
  return answer_json(hearing);
}

// The rows are written as the page's text as they are stepped.
Result<JsonText> hearing_list(Context& ctx, const HearingListInput& input) {
  JsonText out;
  QX_TRY(write_hearings(ctx.db(), input, out));
  return out;
}

Result<ojson> hearing_delete(Context& ctx, const std::string& id) {
  QX_TRY(delete_hearing(ctx.db(), id));
  return ojson(nullptr);
}

Result<JsonText> hearing_record_decision(Context& ctx, const HearingDecisionInput& input) {
  QX_ASSIGN(HearingDecisionResult result, record_hearing_decision(ctx.db(), input));
  return answer_json(result);
}

}  // namespace tavrilo::commands
