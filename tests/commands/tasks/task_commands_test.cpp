// The task commands through the dispatcher: saving with its link rules, the
// views against the page's reference date, completing, reopening, deleting.
#include <gtest/gtest.h>

#include <map>

#include "commands/hearings/record_rows.h"

namespace tavrilo {
namespace {

using testing::Harness;
using testing::outcome;
using testing::RecordRows;
using testing::rejection_text;

// Builds a task input from its two required fields; extra carries the optional ones, such as
// links, details or an id.
ojson task(const std::string& title, const std::string& due, const ojson& extra = ojson::object()) {
  return testing::with_fields({{"title", title}, {"dueDate", due}}, extra);
}

ojson create_task(Harness& h, const ojson& input) { return testing::result_of(h, "task_create", input); }

// A refused call gives one bracketed entry with its error instead of titles. A failure therefore
// can't pass for an expected empty list, and the mismatch printed by the test names the reason.
std::vector<std::string> titles_of(const Reply& r) {
  if (!r.ok) return {"<" + testing::error_code(r) + rejection_text(r) + ">"};
  return testing::field_of(r.value, "title");
}

Reply list_tasks(Harness& h, ojson input) { return h.call("task_list", {{"input", std::move(input)}}); }

// Four tasks around two reference dates where the calendar turns over: a month's
// end (February of a common year) and the night Cairo's clocks go forward. The
// views compare date texts only, so the clock's change must not move any task.
TEST(TaskViews, MembershipFollowsTheReferenceDateAcrossMonthEndsAndClockChanges) {
  Harness h;
  RecordRows rows(h);
  struct Day {
    const char* reference;
    const char* before;
    const char* after;
  };
  const std::vector<Day> days = {
      {"2026-02-28", "2026-02-27", "2026-03-01"},  // last day of February
      {"2026-03-01", "2026-02-28", "2026-03-02"},  // first day after it
      {"2026-04-24", "2026-04-23", "2026-04-25"},  // summer time starts at midnight in Cairo
      {"2026-10-29", "2026-10-28", "2026-10-30"},  // and ends
      {"2026-12-31", "2026-12-30", "2027-01-01"},  // the year's end
  };
  for (const auto& d : days) {
    // Clears the last day's tasks, so that the lists hold just the four made for this reference
    // date.
    rows.run("DELETE FROM tasks");
    create_task(h, task("due", d.reference));
    create_task(h, task("late", d.before));
    create_task(h, task("ahead", d.after));
    // Due on the day before, like the late task. Completed, it has to leave OVERDUE and appear
    // under COMPLETED, which shows that the state counts as well as the date.
    const std::string done = create_task(h, task("done", d.before))["id"];
    ASSERT_TRUE(h.call("task_complete", {{"id", done}}).ok);
    // ALL sorts by due date, then title. For 2026-02-28, done and late are both due on the 27th
    // and stand in title order, followed by due on the 28th and ahead on March 1st.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"TODAY", {"due"}},
        {"OVERDUE", {"late"}},
        {"UPCOMING", {"ahead"}},
        {"COMPLETED", {"done"}},
        {"ALL", {"done", "late", "due", "ahead"}},
    };
    for (const auto& [view, titles] : expected)
      EXPECT_EQ(titles_of(list_tasks(h, {{"view", view}, {"referenceDate", d.reference}})), titles)
          << view << " " << d.reference;
    // Leaving out the view means the same as ALL.
    EXPECT_EQ(titles_of(list_tasks(h, {{"referenceDate", d.reference}})), expected.at("ALL"));
  }
}

TEST(TaskViews, CaseAndClientFiltersAndTheByteOrderOfTitles) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client("Mona");
  const std::string other = rows.add_client("Omar");
  // Mona and Omar share this case, while the next one is Omar's alone. A filter by client is
  // expected to find tasks linked to the client directly and tasks on any of the client's cases,
  // so the shared case's tasks appear for both.
  const std::string shared_case = rows.add_case({client, other});
  const std::string other_case = rows.add_case({other});
  create_task(h, task("b client task", "2026-03-10", {{"clientId", client}}));
  create_task(h, task("مهمة القضية", "2026-03-10", {{"caseId", shared_case}}));
  create_task(h, task("Case task", "2026-03-10", {{"caseId", shared_case}}));
  create_task(h, task("1 other client", "2026-03-10", {{"clientId", other}}));
  // Due a day before the others, so it comes first in the lists although its title sorts after
  // most of them. It is also the one task that is overdue on the reference date.
  create_task(h, task("other case", "2026-03-09", {{"caseId", other_case}}));
  create_task(h, task("unlinked", "2026-03-10"));
  const std::string ref = "2026-03-10";
  struct Case {
    ojson filter;
    std::vector<std::string> titles;
  };
  // Titles with the same date sort by their bytes: the digit 1, then capital C, then small b and
  // u, then Arabic, whose UTF-8 bytes are higher than any ASCII letter. Filters given together
  // must all match, so Omar's own case combined with Mona gives nothing. An empty id is a filter
  // that matches no task, not an absent filter. The last row is the array form, in the order view,
  // date, case, client, with null for no client.
  const std::vector<Case> cases = {
      {{{"referenceDate", ref}},
       {"other case", "1 other client", "Case task", "b client task", "unlinked", "مهمة القضية"}},
      {{{"referenceDate", ref}, {"clientId", client}}, {"Case task", "b client task", "مهمة القضية"}},
      {{{"referenceDate", ref}, {"clientId", other}}, {"other case", "1 other client", "Case task", "مهمة القضية"}},
      {{{"referenceDate", ref}, {"caseId", shared_case}}, {"Case task", "مهمة القضية"}},
      {{{"referenceDate", ref}, {"caseId", shared_case}, {"clientId", other}}, {"Case task", "مهمة القضية"}},
      {{{"referenceDate", ref}, {"caseId", other_case}, {"clientId", client}}, {}},
      {{{"referenceDate", ref}, {"view", "OVERDUE"}, {"clientId", other}}, {"other case"}},
      {{{"referenceDate", ref}, {"caseId", ""}}, {}},
      {{{"referenceDate", ref}, {"clientId", ""}}, {}},
      {{{"referenceDate", ref}, {"clientId", "no such client"}}, {}},
      {ojson::array({"TODAY", ref, shared_case, nullptr}), {"Case task", "مهمة القضية"}},
  };
  for (const auto& c : cases) EXPECT_EQ(titles_of(list_tasks(h, c.filter)), c.titles) << c.filter.dump();
}

TEST(TaskViews, TheViewAndTheReferenceDateAreChecked) {
  Harness h;
  RecordRows rows(h);
  // View names are matched exactly, case included, and an empty one is refused instead of being
  // read as the default.
  for (const char* view : {"WEEK", "today", "Today", ""})
    EXPECT_EQ(outcome(list_tasks(h, {{"view", view}, {"referenceDate", "2026-03-10"}})), "VALIDATION_FAILED") << view;
  // The date must exist and be written in full, with two-digit months and days and no spaces. 2026
  // is not a leap year, so February 29th is refused, while the same day in 2028 is accepted below.
  for (const char* date : {"2026-13-01", "2026-02-29", " 2026-03-10", "2026-3-10", ""})
    EXPECT_EQ(outcome(list_tasks(h, {{"referenceDate", date}})), "VALIDATION_FAILED") << date;
  EXPECT_EQ(outcome(list_tasks(h, {{"referenceDate", "2028-02-29"}})), "ok");
  // The array form needs all four places, even though the object form may leave out everything but
  // the reference date.
  EXPECT_EQ(rejection_text(list_tasks(h, ojson::array({"ALL", "2026-03-10", nullptr}))),
            "invalid args `input` for command `task_list`: invalid length 3, expected struct TaskListInput with 4 "
            "elements");
  EXPECT_EQ(rejection_text(list_tasks(h, {{"view", "ALL"}})),
            "invalid args `input` for command `task_list`: missing field `referenceDate`");

  // The date is checked before the session is asked, the view only once the database is open.
  ASSERT_TRUE(h.call("app_lock").ok);
  EXPECT_EQ(outcome(list_tasks(h, {{"referenceDate", "2026-13-01"}})), "VALIDATION_FAILED");
  EXPECT_EQ(outcome(list_tasks(h, {{"view", "WEEK"}, {"referenceDate", "2026-03-10"}})), "APP_LOCKED");
}

TEST(TaskSave, CreatesTrimsAndReplacesLinksOnUpdate) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client();
  const std::string archived_client = rows.add_client("Old", true);
  const std::string case_id = rows.add_case({client});

  // The title is trimmed, and details made of spaces alone are stored as null. The completed flag
  // in the input has no effect: a new task starts open.
  ojson bare = create_task(h, task("  اتصل بالموكل  ", "2026-03-10", {{"details", "   "}, {"completed", true}}));
  EXPECT_EQ(bare["title"], "اتصل بالموكل");
  EXPECT_TRUE(bare["details"].is_null());
  EXPECT_TRUE(bare["clientId"].is_null());
  EXPECT_TRUE(bare["caseId"].is_null());
  EXPECT_EQ(bare["completed"], false);
  EXPECT_TRUE(bare["completedAt"].is_null());
  EXPECT_EQ(bare["createdAt"], bare["updatedAt"]);
  std::vector<std::string> keys;
  // Collects the keys as they come, so the comparison covers the order of the fields in the answer
  // and not just their presence.
  for (auto it = bare.begin(); it != bare.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "clientId", "caseId", "title", "details", "notes", "dueDate",
                                            "completed", "completedAt", "createdAt", "updatedAt"}));
  // An archived client can still be given a task.
  EXPECT_EQ(outcome(h.call("task_create", {{"input", task("x", "2026-03-10", {{"clientId", archived_client}})}})),
            "ok");

  // An update replaces the links: the case task moves to the client, keeping its state.
  const ojson on_case = create_task(h, task("file the appeal", "2026-03-12", {{"caseId", case_id}}));
  // Completed before the update, so that the checks below can tell whether the update keeps the
  // state and the completion time.
  ASSERT_TRUE(h.call("task_complete", {{"id", on_case["id"]}}).ok);
  // The input names the client and leaves out caseId. A link that is left out is cleared, not
  // kept; otherwise the task would end up with both links, which saving refuses.
  Reply moved = h.call("task_update", {{"input", task("file the appeal", "2026-03-13", {{"id", on_case["id"]},
                                                                                       {"clientId", client}})}});
  ASSERT_TRUE(moved.ok) << moved.value.dump();
  EXPECT_EQ(moved.value["clientId"], client);
  EXPECT_TRUE(moved.value["caseId"].is_null());
  EXPECT_EQ(moved.value["completed"], true);
  EXPECT_FALSE(moved.value["completedAt"].is_null());
  EXPECT_EQ(moved.value["createdAt"], on_case["createdAt"]);
  Reply again = list_tasks(h, {{"view", "COMPLETED"}, {"referenceDate", "2026-03-10"}});
  // Of the tasks made so far just this one is completed. The size is asserted before the first
  // element is read.
  ASSERT_EQ(again.value.size(), 1u);
  EXPECT_EQ(again.value[0], moved.value);  // the result is the row as stored

  // task_update without an id creates; an unknown id is not found.
  EXPECT_EQ(outcome(h.call("task_update", {{"input", task("new", "2026-03-10")}})), "ok");
  // The id decides, not the command's name: task_create with an id looks for that task instead of
  // making one under it.
  EXPECT_EQ(outcome(h.call("task_create", {{"input", task("x", "2026-03-10", {{"id", "nope"}})}})),
            "TASK_NOT_FOUND");
}

TEST(TaskSave, ChecksInOrderAndTheContentRulesAnswerWhileLocked) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client();
  const std::string case_id = rows.add_case({client});
  struct Case {
    // The same input with the answer expected from an open vault and from a locked one. Where the
    // two agree, the rule needs no database; where the second is APP_LOCKED, the answer depends on
    // stored rows or on writing one.
    ojson input;
    const char* unlocked;
    const char* locked;
  };
  // The rows fix the order of the checks by breaking several rules at once. A blank title and
  // February 30th with both links answers VALIDATION_FAILED, so the content comes before the
  // links. An unknown client with an unknown id answers CLIENT_NOT_FOUND, so the link is looked up
  // before the task.
  const std::vector<Case> cases = {
      {task(" \t ", "2026-03-10"), "VALIDATION_FAILED", "VALIDATION_FAILED"},
      {task(" \t ", "2026-02-30", {{"caseId", case_id}, {"clientId", client}}), "VALIDATION_FAILED",
       "VALIDATION_FAILED"},
      {task("x", "2026-02-29"), "VALIDATION_FAILED", "VALIDATION_FAILED"},
      {task("x", "2026-2-3"), "VALIDATION_FAILED", "VALIDATION_FAILED"},
      {task("x", " 2026-03-10"), "VALIDATION_FAILED", "VALIDATION_FAILED"},
      {task("x", "2028-02-29"), "ok", "APP_LOCKED"},
      // Empty texts count as given, so both links are refused before the key (and the id).
      {task("x", "2026-03-10", {{"caseId", ""}, {"clientId", ""}, {"id", "nope"}}), "LINK_CASE_OR_CLIENT",
       "LINK_CASE_OR_CLIENT"},
      {task("x", "2026-03-10", {{"caseId", case_id}, {"clientId", client}}), "LINK_CASE_OR_CLIENT",
       "LINK_CASE_OR_CLIENT"},
      {task("x", "2026-03-10", {{"caseId", ""}}), "CASE_NOT_FOUND", "APP_LOCKED"},
      {task("x", "2026-03-10", {{"clientId", "nobody"}}), "CLIENT_NOT_FOUND", "APP_LOCKED"},
      {task("x", "2026-03-10", {{"clientId", "nobody"}, {"id", "nope"}}), "CLIENT_NOT_FOUND", "APP_LOCKED"},
  };
  // The open pass goes through task_create and the locked one through task_update, so both
  // commands are held to the same table.
  for (const auto& c : cases)
    EXPECT_EQ(outcome(h.call("task_create", {{"input", c.input}})), c.unlocked) << c.input.dump();
  // Taken after the open pass, in which one row succeeds and is stored. The locked pass sends that
  // row again, and the count must not move.
  const std::int64_t stored = rows.count("SELECT count(*) FROM tasks");
  ASSERT_TRUE(h.call("app_lock").ok);
  for (const auto& c : cases)
    EXPECT_EQ(outcome(h.call("task_update", {{"input", c.input}})), c.locked) << c.input.dump();
  EXPECT_EQ(rows.count("SELECT count(*) FROM tasks"), stored);
  // The lock is checked before the id is looked up: the same empty id answers TASK_NOT_FOUND when
  // the vault is open, as the last test shows.
  for (const char* cmd : {"task_complete", "task_reopen", "task_delete"})
    EXPECT_EQ(outcome(h.call(cmd, {{"id", ""}})), "APP_LOCKED") << cmd;

  // The app is still locked here, so arguments that can't be decoded are rejected before the
  // session is asked. Both required fields are missing, and the first one, title, is the one
  // named.
  EXPECT_EQ(rejection_text(h.call("task_create", {{"input", ojson::object()}})),
            "invalid args `input` for command `task_create`: missing field `title`");
  EXPECT_EQ(rejection_text(h.call("task_update", {{"input", {{"title", "x"}, {"dueDate", nullptr}}}})),
            "invalid args `input` for command `task_update`: invalid type: null, expected a string");
  EXPECT_EQ(rejection_text(h.call("task_complete", {{"id", nullptr}})),
            "invalid args `id` for command `task_complete`: invalid type: null, expected a string");
}

TEST(TaskCompletion, CompleteReopenAndDeleteDoNotLookAtTheCurrentState) {
  Harness h;
  RecordRows rows(h);
  const std::string id = create_task(h, task("x", "2026-03-10"))["id"];
  Reply first = h.call("task_complete", {{"id", id}});
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.value["completed"], true);
  // Completing stamps both fields with the same time.
  EXPECT_EQ(first.value["completedAt"], first.value["updatedAt"]);
  // Moves the stored times far into the past. Two calls in quick succession could otherwise get
  // the same time, and the test could not tell whether the second one wrote a new value.
  rows.run("UPDATE tasks SET completed_at = '2000-01-01T00:00:00Z', updated_at = '2000-01-01T00:00:00Z'");
  Reply second = h.call("task_complete", {{"id", id}});
  ASSERT_TRUE(second.ok);
  EXPECT_NE(second.value["completedAt"], "2000-01-01T00:00:00Z");  // moved to the new call

  // Reopening clears the completion time along with the flag.
  Reply reopened = h.call("task_reopen", {{"id", id}});
  ASSERT_TRUE(reopened.ok);
  EXPECT_EQ(reopened.value["completed"], false);
  EXPECT_TRUE(reopened.value["completedAt"].is_null());
  rows.run("UPDATE tasks SET updated_at = '2000-01-01T00:00:00Z'");
  // The task is already open, yet the call succeeds and renews updatedAt, again compared with a
  // time set back on purpose.
  Reply open_again = h.call("task_reopen", {{"id", id}});
  ASSERT_TRUE(open_again.ok);
  EXPECT_NE(open_again.value["updatedAt"], "2000-01-01T00:00:00Z");
  EXPECT_EQ(open_again.value["completed"], false);

  for (const char* cmd : {"task_complete", "task_reopen", "task_delete"})
    EXPECT_EQ(outcome(h.call(cmd, {{"id", ""}})), "TASK_NOT_FOUND") << cmd;
  // A successful delete answers null, not the row. The next call shows that the row is gone:
  // deleting is the one of the three that can't be repeated.
  Reply deleted = h.call("task_delete", {{"id", id}});
  ASSERT_TRUE(deleted.ok);
  EXPECT_TRUE(deleted.value.is_null());
  EXPECT_EQ(outcome(h.call("task_delete", {{"id", id}})), "TASK_NOT_FOUND");
}

}  // namespace
}  // namespace tavrilo
