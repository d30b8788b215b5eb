#include "services/dashboard_summary.h"

#include <string>

#include "db/calendar_date.h"
#include "repositories/hearing_repository.h"
#include "repositories/task_repository.h"

namespace tavrilo {

Status write_dashboard_summary(db::Connection& conn, std::string_view day, JsonText& out) {
  const std::string date(day);
  // The lists are read in the order above and written in the page's order.
  JsonText today_hearings, upcoming_hearings;
  QX_TRY(write_hearings(conn, HearingListInput{std::nullopt, date, date, std::nullopt}, today_hearings,
                        /*without_cancelled=*/true));
  QX_TRY(write_hearings(conn, HearingListInput{std::nullopt, date, std::nullopt, std::string(kHearingScheduled)},
                        upcoming_hearings));
  if (!db::is_iso_date(day)) return ErrorKind::Validation;
  out.begin_object();
  out.key("todayHearings");
  out.raw(today_hearings);
  out.key("todayTasks");
  QX_TRY(write_tasks(conn, TaskListInput{"TODAY", date, std::nullopt, std::nullopt}, out));
  out.key("overdueTasks");
  QX_TRY(write_tasks(conn, TaskListInput{"OVERDUE", date, std::nullopt, std::nullopt}, out));
  out.key("upcomingHearings");
  out.raw(upcoming_hearings);
  out.end_object();
  return {};
}

}  // namespace tavrilo
