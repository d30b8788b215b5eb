// The task records as the page exchanges them: the readers of the two input
// records (object or array form) and the JSON text of a stored task.
#pragma once

#include "commands/args.h"
#include "commands/json_fields.h"
#include "dispatch/call.h"
#include "repositories/task_repository.h"

namespace tavrilo::commands {

const RecordLayout<TaskInput>& task_input_layout();
const RecordLayout<TaskListInput>& task_list_input_layout();

}  // namespace tavrilo::commands

namespace tavrilo {

// The stored task as the page receives it (beside its record, so that
// commands::answer_json finds it).
void write_json(JsonText& out, const TaskRecord& task);

}  // namespace tavrilo
