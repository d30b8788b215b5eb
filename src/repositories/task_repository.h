// The office's tasks: each linked to a case, to a client or to neither, open
// until it is completed, and listed by views relative to a reference date that
// the page sends (the back end has no notion of "today").
//
// Every function works on the caller's open connection; none opens one, asks for
// the session or takes the operation gate. Each write is one statement; the
// checks that precede it, and the saves, are services/task_service's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"
#include "db/record_fields.h"

namespace tavrilo {

// What the task form sends and the row stores alike.
struct TaskFields {
  std::optional<std::string> client_id;
  std::optional<std::string> case_id;
  std::string title;
  std::optional<std::string> details;
  std::optional<std::string> notes;
  std::string due_date;
  bool operator==(const TaskFields&) const = default;
};

// One row of `tasks`: the task's fields and what the row adds to them (the
// column order of every read is task_fields()'s).
struct TaskRecord : TaskFields {
  std::string id;
  bool completed = false;
  std::optional<std::string> completed_at;
  std::string created_at;
  std::string updated_at;
  bool operator==(const TaskRecord&) const = default;
};

// What the task form sends, for a new task (no id) or a change of one.
struct TaskInput : TaskFields {
  std::optional<std::string> id;
};

// The views of the task list; no view is "ALL".
inline constexpr std::string_view kTaskViews[] = {"TODAY", "OVERDUE", "UPCOMING", "COMPLETED", "ALL"};
inline constexpr ValueList kTaskViewList{"TaskView", kTaskViews};

struct TaskListInput {
  std::optional<std::string> view;
  std::string reference_date;
  std::optional<std::string> case_id;
  std::optional<std::string> client_id;
};

// The task as the page receives it: its fields in the columns' order of every
// read of the table.
RecordFields<TaskRecord> task_fields();

// ---- statements

Result<TaskRecord> find_task(db::Connection& conn, std::string_view id);
// The statement of one view with the present filters: fixed fragments only, so
// the indexes on (due_date, completed), case_id and client_id serve it. An
// unknown view (compared byte for byte) is VALIDATION_FAILED.
Result<std::string> select_tasks_sql(const std::optional<std::string>& view, bool by_case, bool by_client);
// The tasks of a view, by due date, then title in byte order. The client filter
// also takes the tasks of every case the client is one of the clients of.
Result<std::vector<TaskRecord>> select_tasks(db::Connection& conn, const std::optional<std::string>& view,
                                             std::string_view reference_date,
                                             const std::optional<std::string>& case_id,
                                             const std::optional<std::string>& client_id);
Status insert_task(db::Connection& conn, const TaskRecord& record);
// Changes content and links, never the completion state; TASK_NOT_FOUND when no row changed.
Status update_task(db::Connection& conn, const TaskRecord& record);
// Completes (now becomes completed_at) or reopens a task whatever its state.
Status set_task_completion(db::Connection& conn, std::string_view id, bool completed, std::string_view now);
Status delete_task_row(db::Connection& conn, std::string_view id);

// A client with this id exists, archived or not; CLIENT_NOT_FOUND when not.
Status client_exists(db::Connection& conn, std::string_view client_id);

// ---- the lists of the commands

// task_list after its reference date was checked.
Result<std::vector<TaskRecord>> list_tasks(db::Connection& conn, const TaskListInput& input);
// The same tasks written as the page's JSON array straight from the rows.
Status write_tasks(db::Connection& conn, const TaskListInput& input, JsonText& out);

}  // namespace tavrilo
