/*
 * Turns the task operations into SQL on one table and its rows into records or JSON. A single
 * SELECT text and a single field table serve the reads, so a lookup by id and a list decode rows
 * alike. A list goes from the view name to a condition, then to the full statement, then to a
 * prepared one with its parameters bound, and only the last step differs between a vector and
 * JSON. Updates, completion changes and deletes end by checking that a row was hit.
 */
#include "repositories/task_repository.h"

#include "db/calendar_date.h"
#include "db/database.h"
#include "db/text_fold.h"
#include "repositories/case_repository.h"
#include "db/rows.h"
#include "base/secret.h"

namespace tavrilo {
namespace {

// Left without a WHERE so that each read can append its own, starting with a space.
constexpr std::string_view kSelectTasks =
    "SELECT id, client_id, case_id, title, details, notes, due_date, completed, completed_at, created_at, "
    "updated_at FROM tasks";

using TR = TaskRecord;
// The numbers are positions in kSelectTasks, counted from 0: due_date is the seventh column, so 6.
// Reordering the SELECT without these numbers would put values in the wrong fields.
constexpr RecordField<TR> kTaskFields[] = {
    {"id", 0, &TR::id},
    {"clientId", 1, &TR::client_id},
    {"caseId", 2, &TR::case_id},
    {"title", 3, &TR::title},
    {"details", 4, &TR::details},
    {"notes", 5, &TR::notes},
    {"dueDate", 6, &TR::due_date},
    {"completed", 7, &TR::completed},
    {"completedAt", 8, &TR::completed_at},
    {"createdAt", 9, &TR::created_at},
    {"updatedAt", 10, &TR::updated_at},
};

Result<TaskRecord> read_task_row(const db::Statement& st) {
  return rows::read_new_record<TR>(st, kTaskFields);
}

// Belongs straight after the write on the same connection, since it judges that statement's
// effect; this is how an unknown id becomes an error instead of a silent success.
Status one_task_changed(db::Connection& conn) { return rows::changed_one(conn, ErrorKind::TaskNotFound); }

// The condition of each view, at the view's place in kTaskViews; the date views
// use ?1, the reference date.
constexpr const char* kTaskViewConditions[] = {"completed = 0 AND due_date = ?1", "completed = 0 AND due_date < ?1",
                                               "completed = 0 AND due_date > ?1", "completed = 1", ""};
// Catches a view added to one array only; two entries swapped within an array would still compile,
// so the order needs care.
static_assert(std::size(kTaskViewConditions) == std::size(kTaskViews));

// The condition of the view (none: every task); nullptr for an unknown view.
const char* view_condition(const std::optional<std::string>& view) {
  // An absent view and "ALL" both give an empty condition, which is why an unknown view needs
  // nullptr to be told apart.
  if (!view) return "";
  for (std::size_t i = 0; i < std::size(kTaskViews); ++i)
    if (*view == kTaskViews[i]) return kTaskViewConditions[i];
  return nullptr;
}

}  // namespace

Result<TaskRecord> find_task(db::Connection& conn, std::string_view id) {
  return rows::read_one<TR>(conn, std::string(kSelectTasks) + " WHERE id = ?1", kTaskFields, ErrorKind::TaskNotFound,
                            id);
}

// With view "TODAY" and by_case the tail is " WHERE completed = 0 AND due_date = ?1 AND case_id =
// ?2 ORDER BY due_date, title".
Result<std::string> select_tasks_sql(const std::optional<std::string>& view, bool by_case, bool by_client) {
  const char* condition = view_condition(view);
  if (condition == nullptr) return ErrorKind::Validation;
  std::string sql(kSelectTasks);
  // The first fragment added gets WHERE and later ones AND; if none is added, the statement has no
  // WHERE at all.
  const char* glue = " WHERE ";
  auto add = [&](const char* fragment) {
    sql += glue;
    sql += fragment;
    glue = " AND ";
  };
  if (*condition != '\0') add(condition);
  if (by_case) add("case_id = ?2");
  // The outer parentheses keep the OR inside this filter: without them, a task of a matching case
  // would pass whatever its view.
  if (by_client) add("(client_id = ?3 OR case_id IN (SELECT case_id FROM case_clients WHERE client_id = ?3))");
  sql += " ORDER BY due_date, title";
  return sql;
}

Result<db::Statement> prepared_tasks(db::Connection& conn, const std::optional<std::string>& view,
                                     std::string_view reference_date, const std::optional<std::string>& case_id,
                                     const std::optional<std::string>& client_id) {
  QX_ASSIGN(std::string sql, select_tasks_sql(view, case_id.has_value(), client_id.has_value()));
  QX_ASSIGN(db::Statement st, conn.prepare(sql));
  // Only the parameters the statement holds are bound; the numbers are fixed.
  if (sql.find("?1") != std::string::npos) QX_TRY(st.bind_text(1, reference_date));
  // The index stays 2 or 3 whichever filters are present, so a client filter alone still binds 3,
  // once for both of its uses.
  if (case_id) QX_TRY(st.bind_text(2, *case_id));
  if (client_id) QX_TRY(st.bind_text(3, *client_id));
  return st;
}

RecordFields<TaskRecord> task_fields() { return kTaskFields; }

Result<std::vector<TaskRecord>> select_tasks(db::Connection& conn, const std::optional<std::string>& view,
                                             std::string_view reference_date,
                                             const std::optional<std::string>& case_id,
                                             const std::optional<std::string>& client_id) {
  QX_ASSIGN(db::Statement st, prepared_tasks(conn, view, reference_date, case_id, client_id));
  return rows::all<TaskRecord>(st, read_task_row);
}

// Parameter ?10 fills both created_at and updated_at, so the record's own updated_at is ignored
// here.
Status insert_task(db::Connection& conn, const TaskRecord& r) {
  return conn.execute(
      "INSERT INTO tasks (id, client_id, case_id, title, details, notes, due_date, completed, completed_at, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
      r.id, r.client_id, r.case_id, r.title, r.details, r.notes, r.due_date, r.completed ? 1 : 0, r.completed_at,
      r.created_at);
}

Status update_task(db::Connection& conn, const TaskRecord& r) {
  QX_TRY(conn.execute("UPDATE tasks SET client_id = ?2, case_id = ?3, title = ?4, details = ?5, notes = ?6, "
                      "due_date = ?7, updated_at = ?8 WHERE id = ?1",
                      r.id, r.client_id, r.case_id, r.title, r.details, r.notes, r.due_date, r.updated_at));
  return one_task_changed(conn);
}

Status set_task_completion(db::Connection& conn, std::string_view id, bool completed, std::string_view now) {
  // The 1 or 0 in ?2 also drives the CASE: reopening clears completed_at, and completing a task
  // that is already completed moves it to the new time.
  QX_TRY(conn.execute("UPDATE tasks SET completed = ?2, completed_at = CASE WHEN ?2 THEN ?3 ELSE NULL END, "
                      "updated_at = ?3 WHERE id = ?1",
                      id, completed ? 1 : 0, now));
  return one_task_changed(conn);
}

Status delete_task_row(db::Connection& conn, std::string_view id) {
  QX_TRY(conn.execute("DELETE FROM tasks WHERE id = ?1", id));
  return one_task_changed(conn);
}

Status client_exists(db::Connection& conn, std::string_view client_id) {
  QX_ASSIGN(db::Statement st, conn.prepare("SELECT 1 FROM clients WHERE id = ?1"));
  QX_TRY(st.bind_text(1, client_id));
  QX_ASSIGN(bool row, st.step());
  if (!row) return ErrorKind::ClientNotFound;
  return {};
}

Result<std::vector<TaskRecord>> list_tasks(db::Connection& conn, const TaskListInput& input) {
  return select_tasks(conn, input.view, input.reference_date, input.case_id, input.client_id);
}

// Shares prepared_tasks with select_tasks, so filters and order cannot drift apart; an unknown
// view is refused before anything is written to out.
Status write_tasks(db::Connection& conn, const TaskListInput& input, JsonText& out) {
  QX_ASSIGN(db::Statement st, prepared_tasks(conn, input.view, input.reference_date, input.case_id, input.client_id));
  return rows::write_rows<TR>(out, st, kTaskFields);
}

}  // namespace tavrilo
