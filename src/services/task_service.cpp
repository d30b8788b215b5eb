/*
 * Applies the rules for tasks before the repository functions touch a row: a task names a case or
 * a client but not both, and the state of its case can block a change. The two input validators
 * look at values alone and are not called by the writers here, so callers run them first. The
 * writers check links on the given connection and open no transaction themselves.
 */
#include "services/task_service.h"

#include "base/secret.h"
#include "db/calendar_date.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"

namespace tavrilo {

Status validate_task_links(db::Connection& conn, std::string_view task_id) {
  QX_ASSIGN(TaskRecord task, find_task(conn, task_id));
  if (task.case_id) QX_TRY(ensure_case_not_archived(conn, *task.case_id));
  return {};
}

Status validate_task_input(const TaskInput& input) {
  // A title that normalizes to nothing is refused; save_task relies on this.
  if (!db::normalize_optional_text(input.title)) return ErrorKind::Validation;
  if (!db::is_iso_date(input.due_date)) return ErrorKind::Validation;
  if (input.case_id && input.client_id) return ErrorKind::LinkCaseOrClient;
  return {};
}

Result<TaskRecord> save_task(db::Connection& conn, const TaskInput& input) {
  if (input.case_id) QX_TRY(ensure_case_not_archived(conn, *input.case_id));
  if (input.client_id) QX_TRY(client_exists(conn, *input.client_id));
  const std::string now = db::format_timestamp_now();
  TaskRecord record;
  if (input.id) {
    QX_ASSIGN(TaskRecord stored, find_task(conn, *input.id));
    // The stored case is checked as well as the new one, so a task cannot be moved out of an
    // archived case by naming another.
    if (stored.case_id) QX_TRY(ensure_case_not_archived(conn, *stored.case_id));
    record.id = stored.id;
    record.completed = stored.completed;
    record.completed_at = stored.completed_at;
    record.created_at = stored.created_at;
  } else {
    record.id = new_uuid_v4();
    record.created_at = now;
  }
  // The input's links replace the stored ones: a link it leaves out is removed.
  static_cast<TaskFields&>(record) = input;
  // Dereferenced without a test: the input must have passed validate_task_input.
  record.title = *db::normalize_optional_text(input.title);
  db::normalize_optional_texts<TaskFields>(record, {&TaskFields::details, &TaskFields::notes});
  record.updated_at = now;
  if (input.id) {
    QX_TRY(update_task(conn, record));
  } else {
    QX_TRY(insert_task(conn, record));
  }
  return record;
}

Result<TaskRecord> set_task_completed(db::Connection& conn, std::string_view id, bool completed) {
  QX_TRY(validate_task_links(conn, id));
  QX_TRY(set_task_completion(conn, id, completed, db::format_timestamp_now()));
  // Read again so the caller gets the row as the update left it.
  return find_task(conn, id);
}

Status delete_task(db::Connection& conn, std::string_view id) {
  QX_TRY(validate_task_links(conn, id));
  return delete_task_row(conn, id);
}

Status validate_task_list_input(const TaskListInput& input) {
  if (!db::is_iso_date(input.reference_date)) return ErrorKind::Validation;
  return {};
}

}  // namespace tavrilo
