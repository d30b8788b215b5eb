#include "commands/task_records.h"

#include "commands/json_fields.h"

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
          field::optional_text("view", &TaskListInput::view),
          field::text("referenceDate", &TaskListInput::reference_date),
          field::optional_text("caseId", &TaskListInput::case_id),
          field::optional_text("clientId", &TaskListInput::client_id),
      }};
  return layout;
}

ojson to_json(TaskRecord t) {
  return JsonRecord(11)
      .add("id", std::move(t.id))
      .add("clientId", optional_json(std::move(t.client_id)))
      .add("caseId", optional_json(std::move(t.case_id)))
      .add("title", std::move(t.title))
      .add("details", optional_json(std::move(t.details)))
      .add("notes", optional_json(std::move(t.notes)))
      .add("dueDate", std::move(t.due_date))
      .add("completed", t.completed)
      .add("completedAt", optional_json(std::move(t.completed_at)))
      .add("createdAt", std::move(t.created_at))
      .add("updatedAt", std::move(t.updated_at))
      .take();
}

ojson to_json(std::vector<TaskRecord> tasks) {
  return json_array_of(std::move(tasks), [](TaskRecord&& t) { return to_json(std::move(t)); });
}

}  // namespace tavrilo::commands
