// An archived case is read-only: every write of its hearings and tasks is
// refused with CASE_ARCHIVED and changes nothing, reads go on, and everything
// works again once the case is restored.
#include <gtest/gtest.h>

#include <functional>

#include "commands/hearings/record_rows.h"

namespace tavrilo {
namespace {

using testing::Harness;
using testing::outcome;
using testing::RecordRows;

// The guard table runs twice over the same records, first with the case archived and then with it
// restored. The second run finds the records it needs because the first run was refused
// throughout.
TEST(ArchivedCase, EveryWriteOfItsHearingsAndTasksIsRefusedAndReadsGoOn) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client();
  const std::string active = rows.add_case({client});
  const std::string archived = rows.add_case({client});

  // The id is returned to the caller, so the check is EXPECT_TRUE: the ASSERT macros return
  // without a value and do not compile in a lambda that returns a string.
  auto make_hearing = [&](const std::string& case_id) -> std::string {
    Reply r = h.call("hearing_create", {{"input", {{"caseId", case_id}, {"hearingDate", "2026-03-10"}}}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    return r.value["id"];
  };
  auto make_task = [&](const std::string& case_id) -> std::string {
    Reply r = h.call("task_create", {{"input", {{"caseId", case_id}, {"title", "t"}, {"dueDate", "2026-03-10"}}}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    return r.value["id"];
  };
  // The records are made while the case is still active, since a create in it would be refused
  // after set_case_archived.
  const std::string hearing = make_hearing(archived);
  const std::string task = make_task(archived);
  const std::string active_hearing = make_hearing(active);
  rows.set_case_archived(archived, true);

  // The call is stored rather than its reply, so one entry can be sent in both states of the case.
  // The lambdas capture locals by reference and must not outlive this test.
  struct Guard {
    const char* what;
    std::function<Reply()> call;
    const char* restored = "ok";  // the answer once the case is active again
  };
  // Order matters for the restored run: the decision comes before the delete of the same hearing,
  // and task_complete before task_reopen and task_delete. A new entry has to leave the records in
  // a state the later ones accept.
  const std::vector<Guard> guards = {
      {"hearing_create in the case",
       [&] { return h.call("hearing_create", {{"input", {{"caseId", archived}, {"hearingDate", "2026-04-01"}}}}); }},
      {"hearing_update of its hearing",
       [&] {
         return h.call("hearing_update",
                       {{"input", {{"id", hearing}, {"caseId", archived}, {"hearingDate", "2026-04-01"}}}});
       }},
      {"hearing_update moving a hearing into it",
       [&] {
         // The stored hearing belongs to the active case, so the refusal comes from the case named
         // in the input. After the restore the move itself is what fails, hence VALIDATION_FAILED.
         return h.call("hearing_update",
                       {{"input", {{"id", active_hearing}, {"caseId", archived}, {"hearingDate", "2026-04-01"}}}});
       },
       "VALIDATION_FAILED"},
      {"hearing_update of its hearing naming an active case",
       [&] {
         // Here the input names an active case, so the refusal has to come from the case of the
         // stored hearing.
         return h.call("hearing_update",
                       {{"input", {{"id", hearing}, {"caseId", active}, {"hearingDate", "2026-04-01"}}}});
       },
       "VALIDATION_FAILED"},
      {"hearing_record_decision", [&] { return h.call("hearing_record_decision", {{"input", {{"id", hearing}}}}); }},
      {"hearing_delete", [&] { return h.call("hearing_delete", {{"id", hearing}}); }},
      {"task_create in the case",
       [&] {
         return h.call("task_create", {{"input", {{"caseId", archived}, {"title", "t"}, {"dueDate", "2026-04-01"}}}});
       }},
      {"task_update of its task",
       [&] {
         return h.call("task_update", {{"input", {{"id", task}, {"caseId", archived}, {"title", "u"},
                                                  {"dueDate", "2026-04-01"}}}});
       }},
      {"task_update moving its task to a client",
       [&] {
         // No case is named in this input, so the stored task's link to the archived case is what
         // refuses it.
         return h.call("task_update", {{"input", {{"id", task}, {"clientId", client}, {"title", "u"},
                                                  {"dueDate", "2026-04-01"}}}});
       }},
      {"task_update moving its task away from any link",
       [&] { return h.call("task_update", {{"input", {{"id", task}, {"title", "u"}, {"dueDate", "2026-04-01"}}}}); }},
      {"task_complete", [&] { return h.call("task_complete", {{"id", task}}); }},
      {"task_reopen", [&] { return h.call("task_reopen", {{"id", task}}); }},
      {"task_delete", [&] { return h.call("task_delete", {{"id", task}}); }},
  };
  // The full JSON texts are kept, so a changed field shows up as well as an added or missing row.
  const std::string hearings_before = h.call("hearing_list", {{"input", ojson::object()}}).value.dump();
  const std::string tasks_before = h.call("task_list", {{"input", {{"referenceDate", "2026-03-10"}}}}).value.dump();
  for (const auto& g : guards) EXPECT_EQ(outcome(g.call()), "CASE_ARCHIVED") << g.what;
  EXPECT_EQ(h.call("hearing_list", {{"input", ojson::object()}}).value.dump(), hearings_before);
  EXPECT_EQ(h.call("task_list", {{"input", {{"referenceDate", "2026-03-10"}}}}).value.dump(), tasks_before);

  // Reads of the archived case's records work.
  EXPECT_TRUE(h.call("hearing_get", {{"id", hearing}}).ok);
  EXPECT_EQ(h.call("hearing_list", {{"input", {{"caseId", archived}}}}).value.size(), 1u);
  EXPECT_EQ(h.call("task_list", {{"input", {{"referenceDate", "2026-03-10"}, {"caseId", archived}}}}).value.size(),
            1u);
  // The two hearings are one from each case, both on 2026-03-10, and the task is the archived
  // case's: archiving does not take records off the dashboard.
  Reply today = h.call("dashboard_get_summary", {{"today", "2026-03-10"}});
  EXPECT_EQ(today.value["todayHearings"].size(), 2u);
  EXPECT_EQ(today.value["todayTasks"].size(), 1u);

  // A case that is gone is not found, whether named by the input or by the stored task.
  const std::string vanished = rows.add_case({client});
  const std::string orphan = make_task(vanished);
  // With foreign keys enforced, the delete could not leave a task pointing at a missing case. They
  // are switched off for this one statement.
  rows.run("PRAGMA foreign_keys = OFF");
  rows.run("DELETE FROM cases WHERE id = ?1", vanished);
  rows.run("PRAGMA foreign_keys = ON");
  EXPECT_EQ(outcome(h.call("task_complete", {{"id", orphan}})), "CASE_NOT_FOUND");

  // Restored, every guard passes again (the deletes last).
  rows.set_case_archived(archived, false);
  for (const auto& g : guards) EXPECT_EQ(outcome(g.call()), g.restored) << g.what;
}

TEST(ArchivedCase, ADamagedCasesTableIsAFailureNotAMissingCase) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  // The case row still exists, but a query that reads archived_at now fails. That has to surface
  // as OPERATION_FAILED and not be taken for an absent row, which would answer CASE_NOT_FOUND.
  rows.run("ALTER TABLE cases RENAME COLUMN archived_at TO archived_on");
  EXPECT_EQ(outcome(h.call("hearing_create", {{"input", {{"caseId", case_id}, {"hearingDate", "2026-04-01"}}}})),
            "OPERATION_FAILED");
  EXPECT_EQ(outcome(h.call("task_create", {{"input", {{"caseId", case_id}, {"title", "t"}, {"dueDate", "2026-04-01"}}}})),
            "OPERATION_FAILED");
}

}  // namespace
}  // namespace tavrilo
