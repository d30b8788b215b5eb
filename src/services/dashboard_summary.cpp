#include "services/dashboard_summary.h"

#include <algorithm>

#include "db/calendar_date.h"

namespace tavrilo {

Result<DashboardSummary> read_dashboard_summary(db::Connection& conn, std::string_view day) {
  DashboardSummary summary;
  const std::string date(day);

  QX_ASSIGN(summary.today_hearings, select_hearings(conn, HearingListInput{std::nullopt, date, date, std::nullopt}));
  std::erase_if(summary.today_hearings, [](const HearingRecord& h) { return h.status == "CANCELLED"; });

  QX_ASSIGN(summary.upcoming_hearings,
            select_hearings(conn, HearingListInput{std::nullopt, date, std::nullopt, std::string(kHearingScheduled)}));

  if (!db::is_iso_date(day)) return ErrorKind::Validation;
  QX_ASSIGN(summary.today_tasks, list_tasks(conn, TaskListInput{"TODAY", date, std::nullopt, std::nullopt}));
  QX_ASSIGN(summary.overdue_tasks, list_tasks(conn, TaskListInput{"OVERDUE", date, std::nullopt, std::nullopt}));
  return summary;
}

}  // namespace tavrilo
