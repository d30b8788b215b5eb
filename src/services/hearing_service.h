// The work of the hearing commands: the content checks of a save and of a
// decision, which need no vault (so a bad form is answered even while locked),
// and, on an open vault connection, the save, the decision with its follow-up
// and the deletion, each refused for a hearing of an archived case. The write
// paths run their checks in the order the page relies on for its messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/database.h"
#include "repositories/hearing_repository.h"

namespace tavrilo {

// The content rules of a save: a case id, a real date of exactly 10 bytes, and
// a time that is absent or exactly HH:MM; VALIDATION when one fails.
Status validate_hearing_input(const HearingInput& input);
// The decision's own content rules: a present decision text is not blank and a
// present next hearing passes the rules of a save.
Status validate_hearing_decision_input(const HearingDecisionInput& input);
// The record to write: optional texts trimmed (empty becomes absent); with a
// stored hearing its status, decision, completion and creation time are kept.
HearingRecord build_hearing_record(const HearingInput& input, const HearingRecord* stored,
                                   std::optional<std::string> previous_hearing_id, std::string_view now);

// Creates (no id) or changes (id) a hearing of an active case; read back. A
// hearing never changes its case, and a decided hearing is final.
Result<HearingRecord> save_hearing(db::Connection& conn, const HearingInput& input);
// Completes a scheduled hearing and, when asked, inserts its follow-up first, in
// one transaction: both are stored or neither is.
Result<HearingDecisionResult> record_hearing_decision(db::Connection& conn, const HearingDecisionInput& input);
// Deletes a hearing of an active case in any status; its follow-up stays.
Status delete_hearing(db::Connection& conn, std::string_view id);

}  // namespace tavrilo
