#include "services/dashboard_summary.h"

#include <string>

#include "db/calendar_date.h"
#include "repositories/hearing_repository.h"
#include "repositories/task_repository.h"

namespace tavrilo {

std::span<const AnswerPart> dashboard_summary_parts() {
  static constexpr AnswerPart kParts[] = {
      {"todayHearings", FieldKind::RecordList, "HearingRecord"},
      {"todayTasks", FieldKind::RecordList, "TaskRecord"},
      {"overdueTasks", FieldKind::RecordList, "TaskRecord"},
      {"upcomingHearings", FieldKind::RecordList, "HearingRecord"},
  };
  return kParts;
}

Status write_dashboard_summary(db::Connection& conn, std::string_view day, JsonText& out) {
  const auto parts = dashboard_summary_parts();
  const std::string date(day);
  // The lists are read in the order above and written in the page's order.
  JsonText today_hearings, upcoming_hearings;
  QX_TRY(write_hearings(conn, HearingListInput{std::nullopt, date, date, std::nullopt}, today_hearings,
                        /*without_cancelled=*/true));
  QX_TRY(write_hearings(conn, HearingListInput{std::nullopt, date, std::nullopt, std::string(kHearingScheduled)},
                        upcoming_hearings));
  if (!db::is_iso_date(day)) return ErrorKind::Validation;
  out.begin_object();
  out.key(parts[0].key);
  out.raw(today_hearings);
  out.key(parts[1].key);
  QX_TRY(write_tasks(conn, TaskListInput{"TODAY", date, std::nullopt, std::nullopt}, out));
  out.key(parts[2].key);
  QX_TRY(write_tasks(conn, TaskListInput{"OVERDUE", date, std::nullopt, std::nullopt}, out));
  out.key(parts[3].key);
  out.raw(upcoming_hearings);
  out.end_object();
  return {};
}

}  // namespace tavrilo
