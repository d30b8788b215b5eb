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
  const HearingListInput today{std::nullopt, date, date, std::nullopt};
  const HearingListInput upcoming{std::nullopt, date, std::nullopt, std::string(kHearingScheduled)};
  // Each list is written into the answer as its rows are stepped, in the page's order.
  out.begin_object();
  out.key(parts[0].key);
  QX_TRY(write_hearings(conn, today, out, /*without_cancelled=*/true));
  if (!db::is_iso_date(day)) {
    // Both hearing reads come before a day that is not a date is refused: a
    // failure of the second is still the answer.
    JsonText unsent;
    QX_TRY(write_hearings(conn, upcoming, unsent));
    return ErrorKind::Validation;
  }
  out.key(parts[1].key);
  QX_TRY(write_tasks(conn, TaskListInput{"TODAY", date, std::nullopt, std::nullopt}, out));
  out.key(parts[2].key);
  QX_TRY(write_tasks(conn, TaskListInput{"OVERDUE", date, std::nullopt, std::nullopt}, out));
  out.key(parts[3].key);
  QX_TRY(write_hearings(conn, upcoming, out));
  out.end_object();
  return {};
}

}  // namespace tavrilo
