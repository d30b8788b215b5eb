// The Today screen's four lists for one day that the page names: the day's
// hearings (without cancelled ones), the open tasks due that day, the open tasks
// overdue on it and the scheduled hearings from that day on.
#pragma once

#include <string_view>

#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"
#include "db/record_description.h"

namespace tavrilo {

// The four lists as the page's JSON object {todayHearings, todayTasks,
// overdueTasks, upcomingHearings}, written straight from their rows. The reads
// come in the order the page's answers rely on: the two hearing reads compare
// the day as text, so a day that is not a date is refused only by the first
// task read (VALIDATION_FAILED), after them. Reads only.
Status write_dashboard_summary(db::Connection& conn, std::string_view day, JsonText& out);
// Its parts, in that order, for the page's contract.
std::span<const AnswerPart> dashboard_summary_parts();

}  // namespace tavrilo
