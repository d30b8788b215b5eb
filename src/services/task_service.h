// The work of the task commands: the content checks of a save and of a list,
// which need no vault (so a bad form is answered even while locked), and, on an
// open vault connection, the save, completion and reopening, and the deletion,
// each refused for a task of an archived case. Each write is one statement,
// run after all the checks that precede it.
#pragma once

#include <string_view>

#include "base/result.h"
#include "db/database.h"
#include "repositories/task_repository.h"

namespace tavrilo {

// The task exists and, when it belongs to a case, that case is not archived.
Status validate_task_links(db::Connection& conn, std::string_view task_id);
// The content rules of a save: a title that is not blank, a real due date, and
// not both a case and a client (an empty text counts as given).
Status validate_task_input(const TaskInput& input);
// The rule of a list: a real reference date.
Status validate_task_list_input(const TaskListInput& input);

// Creates (no id) or changes (id) a task; a change replaces both links, and a
// task of an archived case can be neither edited nor moved away from it.
Result<TaskRecord> save_task(db::Connection& conn, const TaskInput& input);
// task_complete and task_reopen: the task read back after the change.
Result<TaskRecord> set_task_completed(db::Connection& conn, std::string_view id, bool completed);
Status delete_task(db::Connection& conn, std::string_view id);

}  // namespace tavrilo
