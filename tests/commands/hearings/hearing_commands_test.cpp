// The hearing commands through the dispatcher: saving, listing, deleting and the
// decisions with their adjournment chains.
#include <gtest/gtest.h>

#include "commands/hearings/record_rows.h"

namespace tavrilo {
namespace {

using testing::Harness;
using testing::outcome;
using testing::RecordRows;
using testing::rejection_text;

// Builds a hearing input from the two required fields; an id or optional fields go in extra.
ojson hearing(const std::string& case_id, const std::string& date, const ojson& extra = ojson::object()) {
  return testing::with_fields({{"caseId", case_id}, {"hearingDate", date}}, extra);
}

// Returns the record as the command answers it, which the tests later compare whole with
// hearing_get to show that nothing changed.
ojson create(Harness& h, const ojson& input) { return testing::result_of(h, "hearing_create", input); }

// The ids are compared as a vector, so a test that uses them checks the order of the list as well
// as its members.
std::vector<std::string> ids_of(const ojson& list) { return testing::field_of(list, "id"); }

TEST(HearingSave, CreatesTrimsAndTheIdAloneDecidesBetweenInsertAndUpdate) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  // Each field tests one reading rule: location loses its outer spaces but keeps the inner run,
  // blank notes and a null type are accepted, and status and createdAt are sent although a caller
  // cannot set them.
  ojson created = create(h, hearing(case_id, "2026-03-10",
                                    {{"location", "  محكمة   الجيزة  "}, {"notes", "   "}, {"hearingType", nullptr},
                                     {"status", "COMPLETED"}, {"createdAt", "x"}}));
  EXPECT_EQ(created["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(created["caseId"], case_id);
  EXPECT_EQ(created["location"], "محكمة   الجيزة");
  EXPECT_TRUE(created["notes"].is_null());
  EXPECT_TRUE(created["hearingTime"].is_null());
  // The input said COMPLETED; a new hearing starts as SCHEDULED whatever it sends.
  EXPECT_EQ(created["status"], "SCHEDULED");
  EXPECT_TRUE(created["completedAt"].is_null());
  // Both stamps of a new record come out equal, so createdAt can serve below to show that an edit
  // keeps the original one.
  EXPECT_EQ(created["createdAt"], created["updatedAt"]);
  std::vector<std::string> keys;
  // Keys are collected in iteration order, so the comparison fixes their order too. Adding,
  // renaming or moving a field in the answer means changing this list.
  for (auto it = created.begin(); it != created.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "caseId", "previousHearingId", "hearingDate", "hearingTime",
                                            "hearingType", "location", "circuitName", "requiredDocuments", "notes",
                                            "decisionText", "status", "completedAt", "createdAt", "updatedAt"}));

  // hearing_create with an id changes that hearing; hearing_update without one creates.
  ojson change = hearing(case_id, "2026-03-11", {{"id", created["id"]}, {"hearingTime", "09:05"}});
  Reply changed = h.call("hearing_create", {{"input", change}});
  ASSERT_TRUE(changed.ok) << changed.value.dump();
  EXPECT_EQ(changed.value["hearingDate"], "2026-03-11");
  EXPECT_EQ(changed.value["hearingTime"], "09:05");
  EXPECT_TRUE(changed.value["location"].is_null());  // an edit sends every field
  // An edit replaces the content but keeps the creation time.
  EXPECT_EQ(changed.value["createdAt"], created["createdAt"]);
  Reply added = h.call("hearing_update", {{"input", hearing(case_id, "2026-04-01")}});
  ASSERT_TRUE(added.ok);
  EXPECT_NE(added.value["id"], created["id"]);
  // Two rows after three saves: the first hearing was edited in place and the save without an id
  // added the second.
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings"), 2);

  // An id that matches no row is an error and does not fall back to an insert, so the count stays
  // at 2.
  ojson unknown = hearing(case_id, "2026-03-11", {{"id", "00000000-0000-4000-8000-000000000000"}});
  EXPECT_EQ(outcome(h.call("hearing_update", {{"input", unknown}})), "HEARING_NOT_FOUND");
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings"), 2);
  EXPECT_EQ(h.call("hearing_get", {{"id", created["id"]}}).value, changed.value);
}

TEST(HearingSave, ContentRulesAnswerBeforeTheSessionIsAsked) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  // One table serves both passes. The field holds the answer of an open session, and the locked
  // answer is derived from it.
  struct Case {
    ojson input;
    const char* unlocked;
  };
  // Dates must be real calendar days in exact YYYY-MM-DD form: 2024-02-29 passes as a leap day,
  // 2025-02-29 does not, and a leading space is refused instead of trimmed. Times run from 00:00
  // to 23:59 with two digits in each part. A case id of one space passes these rules and fails
  // later, at the lookup of the case.
  const std::vector<Case> cases = {
      {hearing(case_id, "2024-02-29", {{"hearingTime", "09:05"}}), "ok"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", "23:59"}}), "ok"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", "00:00"}}), "ok"},
      {hearing(case_id, "2025-02-29"), "VALIDATION_FAILED"},
      {hearing(case_id, "2024-13-01"), "VALIDATION_FAILED"},
      {hearing(case_id, "2024-04-31"), "VALIDATION_FAILED"},
      {hearing(case_id, " 2024-02-29"), "VALIDATION_FAILED"},
      {hearing(case_id, "2024-2-29"), "VALIDATION_FAILED"},
      {hearing(case_id, "2024/02/29"), "VALIDATION_FAILED"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", "9:05"}}), "VALIDATION_FAILED"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", "09:5"}}), "VALIDATION_FAILED"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", "24:00"}}), "VALIDATION_FAILED"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", "12:60"}}), "VALIDATION_FAILED"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", "12-30"}}), "VALIDATION_FAILED"},
      {hearing(case_id, "2026-03-10", {{"hearingTime", ""}}), "VALIDATION_FAILED"},
      {hearing("", "2026-03-10"), "VALIDATION_FAILED"},
      {hearing(" ", "2026-03-10"), "CASE_NOT_FOUND"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(h.call("hearing_create", {{"input", c.input}})), c.unlocked) << c.input.dump();

  // From here the same inputs are sent to a locked session, which shows which checks come before
  // the lock check.
  ASSERT_TRUE(h.call("app_lock").ok);
  for (const auto& c : cases) {
    // A content error keeps its answer, while "ok" and CASE_NOT_FOUND both become APP_LOCKED
    // because saving and looking up a case come after the lock check. The std::string makes the
    // comparison one of text and not of pointers.
    const std::string expected = std::string(c.unlocked) == "VALIDATION_FAILED" ? "VALIDATION_FAILED" : "APP_LOCKED";
    EXPECT_EQ(outcome(h.call("hearing_create", {{"input", c.input}})), expected) << c.input.dump();
  }
  // No hearing has the id "x", yet the answer is APP_LOCKED: the lock is reported before the
  // lookup.
  EXPECT_EQ(outcome(h.call("hearing_get", {{"id", "x"}})), "APP_LOCKED");
  EXPECT_EQ(outcome(h.call("hearing_list", {{"input", ojson::object()}})), "APP_LOCKED");
  EXPECT_EQ(outcome(h.call("hearing_dates", {{"input", ojson::object()}})), "APP_LOCKED");
  EXPECT_EQ(outcome(h.call("hearing_delete", {{"id", "x"}})), "APP_LOCKED");
}

TEST(HearingSave, UpdateChecksTheInputCaseThenTheStoredHearingThenItsCaseThenTheEdit) {
  Harness h;
  RecordRows rows(h);
  const std::string case_a = rows.add_case();
  const std::string case_b = rows.add_case();
  // The second argument creates the case already archived.
  const std::string archived = rows.add_case({}, true);
  const ojson stored = create(h, hearing(case_a, "2026-03-10", {{"notes", "first"}}));
  const std::string id = stored["id"];
  const std::string missing = "00000000-0000-4000-8000-000000000000";
  // Most inputs break more than one rule on purpose, so the code returned tells which check ran
  // first.
  struct Case {
    ojson input;
    const char* code;
  };
  // With a missing case and a missing hearing, the case answers. An archived case also answers
  // before the missing hearing. With case_a the case check passes and the hearing lookup fails.
  // The last row is both a move and a write to an archived case, and the archive wins over the
  // VALIDATION_FAILED that the move to case_b gets.
  const std::vector<Case> cases = {
      {hearing(missing, "2026-03-12", {{"id", missing}}), "CASE_NOT_FOUND"},  // input case first
      {hearing(archived, "2026-03-12", {{"id", missing}}), "CASE_ARCHIVED"},
      {hearing(case_a, "2026-03-12", {{"id", missing}}), "HEARING_NOT_FOUND"},
      {hearing(case_b, "2026-03-12", {{"id", id}}), "VALIDATION_FAILED"},  // moving to another case
      {hearing(archived, "2026-03-12", {{"id", id}}), "CASE_ARCHIVED"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(h.call("hearing_update", {{"input", c.input}})), c.code) << c.input;
  // The whole record is compared after all five refusals, so a partly applied edit would show
  // here, updatedAt included.
  EXPECT_EQ(h.call("hearing_get", {{"id", id}}).value, stored);

  // A decided hearing is final: the edit is refused and nothing changes.
  ASSERT_TRUE(h.call("hearing_record_decision", {{"input", {{"id", id}, {"decisionText", "حجز للحكم"}}}}).ok);
  // Taken after the decision, so the comparison below covers the decision text and the completion
  // time as well.
  const ojson decided = h.call("hearing_get", {{"id", id}}).value;
  // The case is the hearing's own and the date is valid, which leaves its COMPLETED status as the
  // reason for the refusal.
  EXPECT_EQ(outcome(h.call("hearing_update", {{"input", hearing(case_a, "2026-03-12", {{"id", id}})}})),
            "VALIDATION_FAILED");
  EXPECT_EQ(h.call("hearing_get", {{"id", id}}).value, decided);
}

TEST(HearingList, FiltersCompareTextsAndOrderByDateThenTimeUntimedFirst) {
  Harness h;
  RecordRows rows(h);
  const std::string case_a = rows.add_case();
  const std::string case_b = rows.add_case();
  // The creation order differs from the expected order on purpose. Sorted, they are a3 (9 March,
  // 13:00), a2 (10 March, no time), b1 (09:30), a1 (11:00) and b2 (1 April). a3 leads despite its
  // late hour because the date is compared before the time.
  const std::string a1 = create(h, hearing(case_a, "2026-03-10", {{"hearingTime", "11:00"}}))["id"];
  const std::string a2 = create(h, hearing(case_a, "2026-03-10"))["id"];
  const std::string a3 = create(h, hearing(case_a, "2026-03-09", {{"hearingTime", "13:00"}}))["id"];
  const std::string b1 = create(h, hearing(case_b, "2026-03-10", {{"hearingTime", "09:30"}}))["id"];
  const std::string b2 = create(h, hearing(case_b, "2026-04-01"))["id"];
  // One hearing is cancelled by SQL and one completed by a decision, so each of the three statuses
  // has at least one row to filter.
  rows.run("UPDATE hearings SET status = 'CANCELLED' WHERE id = ?1", b2);
  ASSERT_TRUE(h.call("hearing_record_decision", {{"input", {{"id", a3}}}}).ok);

  // The ids are listed in the order the command must return them.
  struct Case {
    ojson filter;
    std::vector<std::string> ids;
  };
  // Filters combine with AND and both date bounds are inclusive, so 10 March to 10 March gives a2,
  // b1 and a1, while a range whose start lies after its end gives an empty list and no error. The
  // input may also be an array with the fields by position, nulls meaning no filter. Field names
  // and status values are case-sensitive: "CaseId" is ignored as unknown, and "scheduled" matches
  // nothing.
  const std::vector<Case> cases = {
      {ojson::object(), {a3, a2, b1, a1, b2}},
      {ojson::array({nullptr, nullptr, nullptr, nullptr}), {a3, a2, b1, a1, b2}},
      {{{"caseId", case_a}}, {a3, a2, a1}},
      {{{"caseId", case_a}, {"fromDate", "2026-03-10"}}, {a2, a1}},
      {{{"fromDate", "2026-03-10"}, {"toDate", "2026-03-10"}}, {a2, b1, a1}},
      {{{"fromDate", "2026-03-11"}, {"toDate", "2026-03-10"}}, {}},
      {{{"fromDate", ""}}, {a3, a2, b1, a1, b2}},
      {{{"caseId", ""}}, {}},
      {{{"status", ""}}, {}},
      {{{"status", "COMPLETED"}}, {a3}},
      {{{"status", "CANCELLED"}}, {b2}},
      {{{"status", "scheduled"}}, {}},
      {{{"fromDate", "2026-03-10"}, {"status", "SCHEDULED"}}, {a2, b1, a1}},
      {{{"CaseId", case_b}, {"other", 5}}, {a3, a2, b1, a1, b2}},
  };
  for (const auto& c : cases) {
    Reply r = h.call("hearing_list", {{"input", c.filter}});
    ASSERT_TRUE(r.ok) << c.filter.dump() << r.value.dump();
    EXPECT_EQ(ids_of(r.value), c.ids) << c.filter.dump();
    // The same filters give the days of the same hearings, each once, in order.
    ojson days = ojson::array();
    // Comparing with the last day alone is enough because the list is sorted by date. The
    // unfiltered list of five hearings gives three days: 9 March, 10 March and 1 April. The loop
    // variable hides the helper function of the same name.
    for (const auto& hearing : r.value)
      if (days.empty() || days.back() != hearing["hearingDate"]) days.push_back(hearing["hearingDate"]);
    Reply dates = h.call("hearing_dates", {{"input", c.filter}});
    ASSERT_TRUE(dates.ok) << c.filter.dump() << dates.value.dump();
    // days began as an empty array, so a filter without matches expects [] and not null.
    EXPECT_EQ(dates.value, days) << c.filter.dump();
  }
}

TEST(HearingArguments, RejectionsAreThePlainTextOfTheReaderAndTakeNoGate) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  // The text is compared in full, so a change of wording in the argument reader breaks these rows.
  struct Case {
    const char* cmd;
    ojson args;
    const char* text;
  };
  // The rows also fix which error is reported first. An input with only a numeric hearingDate
  // complains of the type, not of the missing caseId, because types are checked while fields are
  // read and absences after. Ten nulls fail on the second element, caseId, before the length is
  // judged; three strings are all readable, so there the length is the error.
  const std::vector<Case> cases = {
      {"hearing_create", ojson::object(), "invalid args `input` for command `hearing_create`: command hearing_create "
                                          "missing required key input"},
      {"hearing_create", {{"input", nullptr}},
       "invalid args `input` for command `hearing_create`: invalid type: null, expected struct HearingInput"},
      {"hearing_update", {{"input", ojson::object()}},
       "invalid args `input` for command `hearing_update`: missing field `caseId`"},
      {"hearing_create", {{"input", {{"hearingDate", 5}}}},
       "invalid args `input` for command `hearing_create`: invalid type: integer `5`, expected a string"},
      {"hearing_create", {{"input", {{"caseId", nullptr}, {"hearingDate", "2026-01-01"}}}},
       "invalid args `input` for command `hearing_create`: invalid type: null, expected a string"},
      {"hearing_create", {{"input", ojson::array({"a", "b", "c"})}},
       "invalid args `input` for command `hearing_create`: invalid length 3, expected struct HearingInput with 9 "
       "elements"},
      {"hearing_create", {{"input", ojson(std::vector<ojson>(10, nullptr))}},
       "invalid args `input` for command `hearing_create`: invalid type: null, expected a string"},
      {"hearing_list", {{"input", "x"}},
       "invalid args `input` for command `hearing_list`: invalid type: string \"x\", expected struct "
       "HearingListInput"},
      {"hearing_dates", {{"input", {{"toDate", 5}}}},
       "invalid args `input` for command `hearing_dates`: invalid type: integer `5`, expected a string"},
      {"hearing_get", {{"id", 7}}, "invalid args `id` for command `hearing_get`: invalid type: integer `7`, expected "
                                   "a string"},
      {"hearing_record_decision", {{"input", {{"id", "x"}, {"nextHearing", "2026-01-01"}}}},
       "invalid args `input` for command `hearing_record_decision`: invalid type: string \"2026-01-01\", expected "
       "struct HearingInput"},
      {"hearing_record_decision", {{"input", {{"id", "x"}, {"nextHearing", {{"caseId", case_id}}}}}},
       "invalid args `input` for command `hearing_record_decision`: missing field `hearingDate`"},
  };
  for (const auto& c : cases) EXPECT_EQ(rejection_text(h.call(c.cmd, c.args)), c.text) << c.args.dump();

  // The positional form is id, caseId, hearingDate and then six optional fields. All nine are
  // readable here, so the extra tenth element is what gets reported.
  ojson ten = ojson::array({nullptr, case_id, "2026-01-01", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1});
  EXPECT_EQ(rejection_text(h.call("hearing_create", {{"input", ten}})),
            "invalid args `input` for command `hearing_create`: invalid length 10, expected fewer elements in array");
  // Dropping index 9 leaves exactly nine elements, and the same array is then accepted.
  ten.erase(9);
  EXPECT_TRUE(h.call("hearing_create", {{"input", ten}}).ok);
  // The argument is read before the gate: a rejection is answered while another command holds it.
  auto guard = h.state().begin_operation();
  // The guard lives until the end of the test, so both calls below run while the gate is held.
  ASSERT_TRUE(guard.ok());
  EXPECT_FALSE(rejection_text(h.call("hearing_create", ojson::object())).empty());
  // These arguments are valid, so the call gets as far as the gate and is turned away there.
  EXPECT_EQ(outcome(h.call("hearing_list", {{"input", ojson::object()}})), "OPERATION_BUSY");
}

TEST(HearingDecision, CompletesOnceAndTheFollowUpJoinsTheChainAtTheDecisionsTime) {
  Harness h;
  RecordRows rows(h);
  const std::string case_a = rows.add_case();
  const std::string case_b = rows.add_case();
  const ojson first = create(h, hearing(case_a, "2026-03-10", {{"hearingTime", "10:00"}}));
  // A hearing of another case, whose id and case are put into the follow-up's input to show that
  // neither is taken over.
  const std::string other = create(h, hearing(case_b, "2026-05-01"))["id"];

  // The next hearing's own id and case are not used; its texts are trimmed.
  ojson next = hearing(case_b, "2026-03-10",
                       {{"id", other}, {"hearingTime", "10:00"}, {"location", " الدائرة ٣ "}, {"notes", ""}});
  // The decision and its follow-up travel in one command, and the reply carries both resulting
  // records.
  Reply r = h.call("hearing_record_decision",
                   {{"input", {{"id", first["id"]}, {"decisionText", "  تأجيل للإعلان  "}, {"nextHearing", next}}}});
  ASSERT_TRUE(r.ok) << r.value.dump();
  const ojson decided = r.value["hearing"];
  const ojson follow = r.value["nextHearing"];
  EXPECT_EQ(decided["status"], "COMPLETED");
  EXPECT_EQ(decided["decisionText"], "تأجيل للإعلان");
  // Completing a hearing is also its last change, so the two times are the same value.
  EXPECT_EQ(decided["completedAt"], decided["updatedAt"]);
  EXPECT_EQ(decided["createdAt"], first["createdAt"]);
  // The id in the input is dropped: the follow-up is a new row, and the hearing with that id is
  // not edited.
  EXPECT_NE(follow["id"], other);
  // The case is taken from the decided hearing, although the input named case_b.
  EXPECT_EQ(follow["caseId"], case_a);
  EXPECT_EQ(follow["previousHearingId"], first["id"]);
  EXPECT_EQ(follow["hearingDate"], "2026-03-10");  // the same day or earlier is accepted
  EXPECT_EQ(follow["location"], "الدائرة ٣");
  EXPECT_TRUE(follow["notes"].is_null());
  EXPECT_EQ(follow["status"], "SCHEDULED");
  // Both records carry the single time of the decision, so the pair can be matched on it.
  EXPECT_EQ(follow["createdAt"], decided["completedAt"]);
  EXPECT_EQ(follow["updatedAt"], decided["completedAt"]);
  // Case_b still has just its own hearing, which shows that the follow-up was not stored there.
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings WHERE case_id = '" + case_b + "'"), 1);

  // A second decision is refused and keeps the first; so is a cancelled hearing's.
  EXPECT_EQ(outcome(h.call("hearing_record_decision",
                           {{"input", {{"id", first["id"]}, {"decisionText", "x"}, {"nextHearing", next}}}})),
            "VALIDATION_FAILED");
  // The refused call carried a different text and another follow-up; the record must still equal
  // the one from the first decision.
  EXPECT_EQ(h.call("hearing_get", {{"id", first["id"]}}).value, decided);
  // The status is set by SQL so that the refusal depends on it alone.
  rows.run("UPDATE hearings SET status = 'CANCELLED' WHERE id = ?1", other);
  EXPECT_EQ(outcome(h.call("hearing_record_decision", {{"input", {{"id", other}}}})), "VALIDATION_FAILED");
  // The three rows are the first hearing, the other case's hearing and the one follow-up. The
  // refused decisions added none.
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings"), 3);

  // A decision alone: no follow-up, no decision text.
  Reply alone = h.call("hearing_record_decision", {{"input", {{"id", follow["id"]}}}});
  ASSERT_TRUE(alone.ok);
  EXPECT_TRUE(alone.value["nextHearing"].is_null());
  EXPECT_TRUE(alone.value["hearing"]["decisionText"].is_null());
  EXPECT_EQ(outcome(h.call("hearing_record_decision", {{"input", {{"id", "nope"}}}})), "HEARING_NOT_FOUND");
}

TEST(HearingDecision, ContentRulesComeFirstAndNothingIsStoredOnRefusal) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  const std::string id = create(h, hearing(case_id, "2026-03-10"))["id"];
  // Leaving the decision text out is accepted, but sending one made of blanks is an error, and a
  // no-break space counts as blank. The next hearing obeys the same date and time rules as a saved
  // one: 30 February and 7:00 are refused.
  const std::vector<ojson> invalid = {
      {{"id", id}, {"decisionText", " \t\u00a0"}},
      {{"id", id}, {"nextHearing", hearing("", "2026-04-01")}},
      {{"id", id}, {"nextHearing", hearing(case_id, "2026-02-30")}},
      {{"id", id}, {"nextHearing", hearing(case_id, "2026-04-01", {{"hearingTime", "7:00"}})}},
  };
  for (const auto& input : invalid)
    EXPECT_EQ(outcome(h.call("hearing_record_decision", {{"input", input}})), "VALIDATION_FAILED") << input;
  // The same inputs must get the same answer under the lock, so these rules are applied before the
  // session is looked at.
  ASSERT_TRUE(h.call("app_lock").ok);
  for (const auto& input : invalid)
    EXPECT_EQ(outcome(h.call("hearing_record_decision", {{"input", input}})), "VALIDATION_FAILED") << input;
  // With valid content the command gets past the first check and meets the lock.
  EXPECT_EQ(outcome(h.call("hearing_record_decision", {{"input", {{"id", id}}}})), "APP_LOCKED");
  // The one scheduled row is the original hearing. A stored follow-up alone would make it 2, a
  // completion alone 0.
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings WHERE status = 'SCHEDULED'"), 1);
}

TEST(HearingDecision, AFailureAfterTheFollowUpInsertLeavesNeitherChange) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  const ojson stored = create(h, hearing(case_id, "2026-03-10"));
  // The completion is the step after the follow-up's insert; make it fail.
  rows.run("CREATE TRIGGER refuse_completion BEFORE UPDATE OF status ON hearings "
           "WHEN NEW.status = 'COMPLETED' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // The trigger lets inserts through and aborts the change to COMPLETED, so the command fails with
  // the follow-up already written. Both steps must therefore share one transaction that is rolled
  // back.
  Reply r = h.call("hearing_record_decision",
                   {{"input", {{"id", stored["id"]}, {"nextHearing", hearing(case_id, "2026-04-01")}}}});
  EXPECT_EQ(outcome(r), "OPERATION_FAILED");
  // Without the rollback the follow-up would remain and the count would be 2.
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings"), 1);
  EXPECT_EQ(h.call("hearing_get", {{"id", stored["id"]}}).value, stored);

  // The same input succeeds once the trigger is gone, so the failure came from the trigger and
  // left nothing behind that blocks a retry.
  rows.run("DROP TRIGGER refuse_completion");
  ASSERT_TRUE(h.call("hearing_record_decision",
                     {{"input", {{"id", stored["id"]}, {"nextHearing", hearing(case_id, "2026-04-01")}}}})
                  .ok);
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings"), 2);
}

TEST(HearingDelete, BreaksTheChainWhereTheDeletedHearingStood) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  const std::string first = create(h, hearing(case_id, "2026-03-10"))["id"];
  // Decides a hearing with a follow-up on the given date and returns the follow-up's id, which the
  // next call can decide in turn. The follow-up is sent by position, and its case id "ignored"
  // names no case: it passes because the decided hearing's case is used.
  auto decide = [&](const std::string& id, const char* next_date) -> std::string {
    Reply r = h.call("hearing_record_decision",
                     {{"input", {{"id", id}, {"nextHearing", ojson::array({nullptr, "ignored", next_date, nullptr,
                                                                           nullptr, nullptr, nullptr, nullptr,
                                                                           nullptr})}}}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    return r.value["nextHearing"]["id"];
  };
  // Two decisions build a chain of three, first to middle to last, each link held in the later
  // hearing's previousHearingId.
  const std::string middle = decide(first, "2026-04-10");
  const std::string last = decide(middle, "2026-05-10");
  EXPECT_EQ(h.call("hearing_get", {{"id", last}}).value["previousHearingId"], middle);

  EXPECT_TRUE(h.call("hearing_delete", {{"id", middle}}).ok);
  // A repeated delete is an error, not a silent success.
  EXPECT_EQ(outcome(h.call("hearing_delete", {{"id", middle}})), "HEARING_NOT_FOUND");
  const ojson list = h.call("hearing_list", {{"input", {{"caseId", case_id}}}}).value;
  EXPECT_EQ(ids_of(list), (std::vector<std::string>{first, last}));
  EXPECT_TRUE(list[0]["previousHearingId"].is_null());
  // The link to the deleted hearing is cleared and not moved on to the first one, so the chain
  // ends up as two separate hearings.
  EXPECT_TRUE(list[1]["previousHearingId"].is_null());
  // Losing its follow-up does not reopen the first hearing; its decision stands.
  EXPECT_EQ(list[0]["status"], "COMPLETED");

  // Deleting the case removes its hearings.
  rows.run("DELETE FROM case_clients WHERE case_id = ?1", case_id);
  // No statement here deletes from hearings, so the database itself has to remove them along with
  // the case row.
  rows.run("DELETE FROM cases WHERE id = ?1", case_id);
  EXPECT_EQ(rows.count("SELECT count(*) FROM hearings"), 0);
}

}  // namespace
}  // namespace tavrilo
