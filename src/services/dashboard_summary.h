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
// overdueTasks, upcomingHearings}, each written into `out` as its rows are
// stepped, in that order (into the buffer the last answer gave back, as every
// answer is written).
// The two hearing reads compare the day as text, so a day that is not a date
// is refused (VALIDATION_FAILED) only after both of them and before the task
// reads, as the page's answers rely on. Reads only.
Status write_dashboard_summary(db::Connection& conn, std::string_view day, JsonText& out);
// Its parts, in that order, for the page's contract.
std::span<const AnswerPart> dashboard_summary_parts();

}  // namespace tavrilo
