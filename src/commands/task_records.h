// The task records as the page exchanges them: the readers of the two input
// records (object or array form) and the JSON form of a stored task.
#pragma once

#include "commands/args.h"
#include "dispatch/call.h"
#include "repositories/task_repository.h"

namespace tavrilo::commands {

const RecordLayout<TaskInput>& task_input_layout();
const RecordLayout<TaskListInput>& task_list_input_layout();

ojson to_json(TaskRecord task);
ojson to_json(std::vector<TaskRecord> tasks);

}  // namespace tavrilo::commands
