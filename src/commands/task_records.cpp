/*
 * Describes how task inputs are read and writes a stored task through task_fields(). Each layout
 * is built on first use and then shared by reference.
 */
#include "commands/task_records.h"

namespace tavrilo::commands {

const RecordLayout<TaskInput>& task_input_layout() {
  using TI = TaskInput;
  // Order matters in the array form: title is the fourth element and dueDate the seventh, so a new
  // field in the middle shifts those after it.
  static const RecordLayout<TaskInput> layout{
      "TaskInput",
      {
          field::optional_text("id", &TI::id),
          field::optional_text<TI>("clientId", &TI::client_id),
          field::optional_text<TI>("caseId", &TI::case_id),
          field::text<TI>("title", &TI::title),
          field::optional_text<TI>("details", &TI::details),
          field::optional_text<TI>("notes", &TI::notes),
          field::text<TI>("dueDate", &TI::due_date),
      }};
  return layout;
}

const RecordLayout<TaskListInput>& task_list_input_layout() {
  // The view is optional, but one_of ties it to the entries of kTaskViewList.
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
