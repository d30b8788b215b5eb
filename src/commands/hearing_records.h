// The hearing records as the page exchanges them: the readers of the three input
// records (object or array form) and the JSON form of a stored hearing.
#pragma once

#include "commands/args.h"
#include "dispatch/call.h"
#include "repositories/hearing_repository.h"

namespace tavrilo::commands {

const RecordLayout<HearingInput>& hearing_input_layout();
const RecordLayout<HearingListInput>& hearing_list_input_layout();
const RecordLayout<HearingDecisionInput>& hearing_decision_input_layout();

ojson to_json(HearingRecord hearing);
ojson to_json(std::vector<HearingRecord> hearings);
ojson to_json(HearingDecisionResult result);

}  // namespace tavrilo::commands
