/*
 * Describes the two task inputs and turns stored tasks into JSON values. The layouts are
 * function-local statics, built on first use and shared by reference afterwards.
 */
#include "commands/tasks/task_records.h"

#include "commands/json_fields.h"

namespace tavrilo::commands {

const RecordSpec<TaskInput>& task_input_layout() {
  // Only title and dueDate are declared as plain text; the other five fields are optional.
  static const RecordSpec<TaskInput> layout{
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

const RecordSpec<TaskListInput>& task_list_input_layout() {
  // The layout sets no list of accepted words for view; it is read as optional text.
  static const RecordSpec<TaskListInput> layout{
      "TaskListInput",
      {
          field::optional_text("view", &TaskListInput::view),
          field::text("referenceDate", &TaskListInput::reference_date),
          field::optional_text("caseId", &TaskListInput::case_id),
          field::optional_text("clientId", &TaskListInput::client_id),
      }};
  return layout;
}

// Optional members go through optional_json, the rest are assigned directly. A new member of
// TaskRecord reaches this JSON only when a line is added here.
ojson to_json(const TaskRecord& t) {
  ojson o = ojson::object();
  o["id"] = t.id;
  o["clientId"] = optional_json(t.client_id);
  o["caseId"] = optional_json(t.case_id);
  o["title"] = t.title;
  o["details"] = optional_json(t.details);
  o["notes"] = optional_json(t.notes);
  o["dueDate"] = t.due_date;
  o["completed"] = t.completed;
  o["completedAt"] = optional_json(t.completed_at);
  o["createdAt"] = t.created_at;
  o["updatedAt"] = t.updated_at;
  return o;
}

// Uses the single-task form for each element, so a listed task has the same keys as one sent
// alone.
ojson to_json(const std::vector<TaskRecord>& tasks) {
  return json_array_of(tasks, [](const TaskRecord& t) { return to_json(t); });
}

}  // namespace tavrilo::commands
