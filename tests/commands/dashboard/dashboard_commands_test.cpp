// The Today screen's summary: its four lists for the day the page names, and its
// answers with a locked vault and with a day that is not a date.
#include <gtest/gtest.h>

#include <set>

#include "commands/hearings/record_rows.h"

namespace tavrilo {
namespace {

using testing::field_of;
using testing::Harness;
using testing::outcome;
using testing::RecordRows;
using testing::rejection_text;

// The day is passed as JSON rather than as a string, so a test can send null in its place; a call
// with no day at all has to go through the harness directly.
Reply summary(Harness& h, const ojson& today) { return h.call("dashboard_get_summary", {{"today", today}}); }

TEST(Dashboard, AnEmptyOfficeGivesFourEmptyListsInOrder) {
  Harness h;
  RecordRows rows(h);
  Reply r = summary(h, "2026-03-10");
  ASSERT_TRUE(r.ok) << r.value.dump();
  // Comparing the dumped text also fixes the order of the four keys, since ordered JSON keeps the
  // order in which they were written, and it makes an empty list read as [] and not as null.
  EXPECT_EQ(r.value.dump(), R"({"todayHearings":[],"todayTasks":[],"overdueTasks":[],"upcomingHearings":[]})");
}

TEST(Dashboard, ListsTheDaysHearingsWithoutCancelledOnesAndTheOpenTasks) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  const std::string archived = rows.add_case({}, true);
  // The note is what the assertions recognise a hearing by, and the note "timed" also gives it the
  // hour 08:30; with other notes the time stays NULL. An empty in_case means the first, active
  // case, and completed_at is filled just for COMPLETED.
  auto add_hearing = [&](const std::string& date, const std::string& note, const char* status = "SCHEDULED",
                         const std::string& in_case = "") {
    rows.run("INSERT INTO hearings (id, case_id, hearing_date, hearing_time, notes, status, completed_at, "
             "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
             new_uuid_v4(), in_case.empty() ? case_id : in_case, date,
             note == "timed" ? std::optional<std::string>("08:30") : std::nullopt, note, std::string(status),
             std::string(status) == "COMPLETED" ? std::optional<std::string>(RecordRows::kStamp) : std::nullopt,
             std::string(RecordRows::kStamp));
  };
  add_hearing("2026-03-10", "timed");
  add_hearing("2026-03-10", "scheduled");
  add_hearing("2026-03-10", "completed", "COMPLETED");
  add_hearing("2026-03-10", "cancelled", "CANCELLED");
  add_hearing("2026-03-09", "yesterday");
  add_hearing("2027-03-10", "next year");
  add_hearing("2026-03-11", "archived case", "SCHEDULED", archived);
  add_hearing("2026-03-12", "cancelled later", "CANCELLED");
  auto add_task = [&](const std::string& title, const std::string& due, bool done = false) {
    rows.run("INSERT INTO tasks (id, title, due_date, completed, completed_at, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
             new_uuid_v4(), title, due, done ? 1 : 0,
             done ? std::optional<std::string>(RecordRows::kStamp) : std::nullopt, std::string(RecordRows::kStamp));
  };
  // Inserted in reverse, so the expected "a due", "b due" can't come from insertion order. The two
  // late tasks are reversed as well: 1 February has to come out before 9 March.
  add_task("b due", "2026-03-10");
  add_task("a due", "2026-03-10");
  add_task("done today", "2026-03-10", true);
  add_task("late", "2026-03-09");
  add_task("later late", "2026-02-01");
  add_task("done late", "2026-03-01", true);
  add_task("tomorrow", "2026-03-11");

  Reply r = summary(h, "2026-03-10");
  ASSERT_TRUE(r.ok) << r.value.dump();
  // Untimed hearings first (their order among themselves is not defined), then the timed one.
  auto today = field_of(r.value["todayHearings"], "notes");
  ASSERT_EQ(today.size(), 3u);
  EXPECT_EQ(today[2], "timed");
  EXPECT_EQ((std::set<std::string>{today[0], today[1]}), (std::set<std::string>{"scheduled", "completed"}));
  auto upcoming = field_of(r.value["upcomingHearings"], "notes");
  // Of the eight hearings, yesterday's falls before the day, two are cancelled and one is
  // completed. The four left include the archived case's hearing and the one a year ahead.
  ASSERT_EQ(upcoming.size(), 4u);
  EXPECT_EQ(upcoming[0], "scheduled");
  EXPECT_EQ(upcoming[1], "timed");
  EXPECT_EQ(upcoming[2], "archived case");
  EXPECT_EQ(upcoming[3], "next year");
  EXPECT_EQ(field_of(r.value["todayTasks"], "title"), (std::vector<std::string>{"a due", "b due"}));
  EXPECT_EQ(field_of(r.value["overdueTasks"], "title"), (std::vector<std::string>{"later late", "late"}));
  // The size of a JSON object is its number of keys, so a field added to or dropped from the task
  // or hearing record changes these two numbers.
  EXPECT_EQ(r.value["todayTasks"][0].size(), 11u);  // task records in full
  EXPECT_EQ(r.value["todayHearings"][0].size(), 15u);
}

// Each list is written into the summary as its rows are stepped: the summary
// of a day is, byte for byte, the list commands' answers for that day, whether
// the summary before it was longer or shorter, or refused half-way.
TEST(Dashboard, ItsListsAreTheListCommandsTextsWhateverCameBefore) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  // The location holds Arabic letters, quotation marks and a line break, so the texts compared
  // below agree only if both commands escape strings in the same way.
  auto add_hearing = [&](const std::string& date, const char* time, const char* status) {
    rows.run("INSERT INTO hearings (id, case_id, hearing_date, hearing_time, location, status, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
             new_uuid_v4(), case_id, date, time == nullptr ? std::nullopt : std::optional<std::string>(time),
             std::string("قاعة \"٣\"\n") + date, std::string(status), std::string(RecordRows::kStamp));
  };
  auto add_task = [&](const std::string& title, const std::string& due) {
    rows.run("INSERT INTO tasks (id, case_id, title, due_date, completed, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, 0, ?5, ?5)",
             new_uuid_v4(), case_id, title, due, std::string(RecordRows::kStamp));
  };
  // A busy day, a quiet one after it, and cancelled hearings only between them.
  for (int i = 0; i < 40; ++i) {
    // Odd rows get an hour and even rows none, which makes 20 of each. Rows with equal dates and
    // times have to fall in the same order in the summary and in the list command.
    add_hearing("2026-03-10", i % 2 ? "09:30" : nullptr, "SCHEDULED");
    add_task("مهمة " + std::to_string(i), "2026-03-10");
    add_task("late " + std::to_string(i), "2026-03-02");
  }
  add_hearing("2026-03-12", nullptr, "CANCELLED");
  add_hearing("2026-03-20", "10:00", "SCHEDULED");
  add_task("quiet", "2026-03-20");

  // Joins the raw reply texts without parsing them, so spacing, escapes and key order count in the
  // comparison. A failing list command is noted with EXPECT because ASSERT can't be used in a
  // lambda that returns a value.
  auto expected = [&](const std::string& day) {
    auto text = [&](const char* cmd, const ojson& input) {
      WireReply w = h.call_wire(cmd, {{"input", input}});
      EXPECT_TRUE(w.ok) << cmd << " " << w.json;
      return w.json;
    };
    // The day's hearings are asked for with both bounds and no status, the upcoming ones with no
    // end date and SCHEDULED alone. Neither compared day has a cancelled hearing, so the first
    // request needs no status filter to match.
    return "{\"todayHearings\":" + text("hearing_list", {{"fromDate", day}, {"toDate", day}}) +
           ",\"todayTasks\":" + text("task_list", {{"view", "TODAY"}, {"referenceDate", day}}) +
           ",\"overdueTasks\":" + text("task_list", {{"view", "OVERDUE"}, {"referenceDate", day}}) +
           ",\"upcomingHearings\":" + text("hearing_list", {{"fromDate", day}, {"status", "SCHEDULED"}}) + "}";
  };
  // By date, 10 March has 40 hearings, 40 tasks, 40 overdue and 41 upcoming; 20 March has 1, 1, 80
  // and 1. The sequence goes from long to short, through a refusal back to long, then to short
  // twice.
  for (const char* day : {"2026-03-10", "2026-03-20", "2026-02-30", "2026-03-10", "2026-03-20", "2026-03-20"}) {
    if (std::string_view(day) == "2026-02-30") {
      EXPECT_EQ(outcome(summary(h, day)), "VALIDATION_FAILED");
      continue;
    }
    WireReply answer = h.call_wire("dashboard_get_summary", {{"today", day}});
    ASSERT_TRUE(answer.ok) << day << " " << answer.json;
    EXPECT_EQ(answer.json, expected(day)) << day;
  }
}

TEST(Dashboard, LockedFirstThenABadDayAfterTheHearingReads) {
  Harness h;
  RecordRows rows(h);
  // 30 February has the right shape but is no calendar day, and a space on either side is refused
  // rather than trimmed.
  for (const char* day : {"2026-02-30", " 2026-03-10", "2026-03-10 ", "", "today"})
    EXPECT_EQ(outcome(summary(h, day)), "VALIDATION_FAILED") << day;

  // A hearing read that fails is answered before the bad day; a broken task
  // table is never reached, because the day is checked first.
  rows.run("ALTER TABLE tasks RENAME TO tasks_elsewhere");
  // With the task table renamed, the bad day still gets its own answer while a good day runs into
  // the broken table. Renaming instead of dropping lets the same rows come back for the later
  // checks.
  EXPECT_EQ(outcome(summary(h, "2026-02-30")), "VALIDATION_FAILED");
  EXPECT_EQ(outcome(summary(h, "2026-03-10")), "OPERATION_FAILED");
  rows.run("ALTER TABLE tasks_elsewhere RENAME TO tasks");
  rows.run("ALTER TABLE hearings RENAME TO hearings_elsewhere");
  EXPECT_EQ(outcome(summary(h, "2026-02-30")), "OPERATION_FAILED");
  rows.run("ALTER TABLE hearings_elsewhere RENAME TO hearings");
  EXPECT_EQ(outcome(summary(h, "2026-03-10")), "ok");

  ASSERT_TRUE(h.call("app_lock").ok);
  // The lock is answered before the day is looked at: the bad and the empty day give the same code
  // as the good one.
  for (const char* day : {"2026-03-10", "2026-02-30", ""}) EXPECT_EQ(outcome(summary(h, day)), "APP_LOCKED") << day;

  // A missing or mistyped day is the reader's rejection and takes no gate.
  auto guard = h.state().begin_operation();
  ASSERT_TRUE(guard.ok());
  EXPECT_EQ(rejection_text(h.call("dashboard_get_summary")),
            "invalid args `today` for command `dashboard_get_summary`: command dashboard_get_summary missing required "
            "key today");
  EXPECT_EQ(rejection_text(summary(h, nullptr)),
            "invalid args `today` for command `dashboard_get_summary`: invalid type: null, expected a string");
  // The vault is still locked here, yet the answer is busy: the gate held by the guard is tried
  // before the lock is tested. The guard has to live until this line.
  EXPECT_EQ(outcome(summary(h, "2026-03-10")), "OPERATION_BUSY");
}

}  // namespace
}  // namespace tavrilo
