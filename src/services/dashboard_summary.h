// The Today screen's four lists for one day that the page names: the day's
// hearings (without cancelled ones), the open tasks due that day, the open tasks
// overdue on it and the scheduled hearings from that day on.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "db/connection.h"
#include "repositories/hearing_repository.h"
#include "repositories/task_repository.h"

namespace tavrilo {

struct DashboardSummary {
  std::vector<HearingRecord> today_hearings;
  std::vector<TaskRecord> today_tasks;
  std::vector<TaskRecord> overdue_tasks;
  std::vector<HearingRecord> upcoming_hearings;
};

// The four reads, in the order the page's answers rely on: the two hearing reads
// compare the day as text, so a day that is not a date is refused only by the
// first task read (VALIDATION_FAILED), after them. Reads only.
Result<DashboardSummary> read_dashboard_summary(db::Connection& conn, std::string_view day);

}  // namespace tavrilo
