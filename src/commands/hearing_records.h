// The hearing records as the page exchanges them: the readers of the three input
// records (object or array form) and the JSON text of a stored hearing.
#pragma once

#include "base/json_text.h"
#include "commands/args.h"
#include "commands/json_fields.h"
#include "dispatch/call.h"
#include "repositories/hearing_repository.h"

namespace tavrilo::commands {

const RecordLayout<HearingInput>& hearing_input_layout();
const RecordLayout<HearingListInput>& hearing_list_input_layout();
const RecordLayout<HearingDecisionInput>& hearing_decision_input_layout();

}  // namespace tavrilo::commands

namespace tavrilo {

// The stored hearing, and a decision's two hearings, as the page receives them
// (beside their records, so that commands::answer_json finds them).
void write_json(JsonText& out, const HearingRecord& hearing);
void write_json(JsonText& out, const HearingDecisionResult& result);
// The decision's answer: the decided hearing, and the next one it made (or null).
std::span<const AnswerPart> hearing_decision_parts();

}  // namespace tavrilo
