#include "commands/task_records.h"

namespace tavrilo::commands {

const RecordLayout<TaskInput>& task_input_layout() {
  static const RecordLayout<TaskInput> layout{
      "TaskInput",
      {
          field::optional_text("id", &TaskInput::id),
          field::optional_text("clientId", &TaskInput::client_id),
          field::optional_text("caseId", &TaskInput::case_id),
          field::text("title", &TaskInput::title),
          field::optional_text("details", &TaskInput::details),
          field::optional_text("notes", &TaskInput::notes),
          field::text("dueDate", &TaskInput::due_date),
      }};
  return layout;
}

const RecordLayout<TaskListInput>& task_list_input_layout() {
  static const RecordLayout<TaskListInput> layout{
      "TaskListInput",
      {
          field::one_of(field::optional_text("view", &TaskListInput::view), kTaskViewList),
          field::text("referenceDate", &TaskListInput::reference_date),
          field::optional_text("caseId", &TaskListInput::case_id),
          field::optional_text("clientId", &TaskListInput::client_id),
      }};
  return layout;
}

}  // namespace tavrilo::commands

namespace tavrilo {

void write_json(JsonText& out, const TaskRecord& task) { write_record(out, task_fields(), task); }

}  // namespace tavrilo
