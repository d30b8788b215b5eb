// The task forms' own checks, which run before the session is asked: a title
// that is not blank and a real due date come before the rule of one link.
#include "services/task_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrilo {
namespace {

// Folds a Status into one comparable value, nullopt for acceptance and the error's kind for a
// refusal, so a table row can state either outcome in a single field. The ok() test comes first
// because error() has a meaning only for a failed status.
std::optional<ErrorKind> task_refusal(const Status& status) {
  if (status.ok()) return std::nullopt;
  return status.error().kind();
}

// The ids are optional so that a row can tell an absent link from an empty one: none is no link at
// all, while "" is a link that is present.
TaskInput task_form(std::optional<std::string> client_id, std::optional<std::string> case_id, std::string title,
                    std::string due_date) {
  TaskInput input;
  input.client_id = std::move(client_id);
  input.case_id = std::move(case_id);
  input.title = std::move(title);
  input.due_date = std::move(due_date);
  return input;
}

TEST(TaskServiceChecks, TitleDateAndOneLink) {
  struct Case {
    const char* name;
    TaskInput input;
    std::optional<ErrorKind> refusal;
  };
  const std::optional<std::string> none;
  // Rows with two faults fix the order of the checks: a blank title or a bad date beside both
  // links must give Validation, not LinkCaseOrClient. 2026 is not a leap year, so its February
  // ends on the 28th, and "2026-5-10" fails for want of a two-digit month.
  const std::vector<Case> cases = {
      {"a title and a date", task_form(none, none, "Call the court", "2026-05-10"), std::nullopt},
      {"a case", task_form(none, "c", "t", "2026-05-10"), std::nullopt},
      {"a client", task_form("p", none, "t", "2026-05-10"), std::nullopt},
      {"a blank title", task_form(none, none, "  \t", "2026-05-10"), ErrorKind::Validation},
      {"a day that does not exist", task_form(none, none, "t", "2026-02-29"), ErrorKind::Validation},
      {"a case and a client", task_form("p", "c", "t", "2026-05-10"), ErrorKind::LinkCaseOrClient},
      {"an empty client beside a case", task_form("", "c", "t", "2026-05-10"), ErrorKind::LinkCaseOrClient},
      {"a blank title beside both links", task_form("p", "c", " ", "2026-05-10"), ErrorKind::Validation},
      {"a bad date beside both links", task_form("p", "c", "t", "2026-5-10"), ErrorKind::Validation},
  };
  for (const auto& c : cases) EXPECT_EQ(task_refusal(validate_task_input(c.input)), c.refusal) << c.name;
}

TaskListInput task_list_form(std::string reference_date) {
  TaskListInput input;
  input.reference_date = std::move(reference_date);
  return input;
}

TEST(TaskServiceChecks, ListNeedsARealReferenceDate) {
  EXPECT_TRUE(validate_task_list_input(task_list_form("2026-05-10")).ok());
  // An empty date is refused like a misspelt one; no default day is put in its place.
  EXPECT_EQ(task_refusal(validate_task_list_input(task_list_form(""))), ErrorKind::Validation);
  EXPECT_EQ(task_refusal(validate_task_list_input(task_list_form("10/05/2026"))), ErrorKind::Validation);
}

}  // namespace
}  // namespace tavrilo
