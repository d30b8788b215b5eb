// The hearing commands: each hands its decoded record or id to the hearing
// service on the vault's connection its row opens.
#pragma once

#include <string>

#include "base/json_text.h"
#include "commands/frame.h"
#include "commands/hearing_records.h"

namespace tavrilo::commands {

// hearing_create and hearing_update: one save, the input's "id" alone decides
// between a new hearing and a change.
Result<JsonText> hearing_save(Context& ctx, const HearingInput& input);
Result<JsonText> hearing_get(Context& ctx, const std::string& id);
Result<JsonText> hearing_list(Context& ctx, const HearingListInput& input);
Result<ojson> hearing_delete(Context& ctx, const std::string& id);
Result<JsonText> hearing_record_decision(Context& ctx, const HearingDecisionInput& input);

}  // namespace tavrilo::commands
