// The hearing forms' own checks, which run before the session is asked: a
// save's case, date and time, and a decision's text and follow-up, which is
// held to the rules of a save.
#include "services/hearing_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrilo {
namespace {

// Builds hearing and decision forms from a few arguments and asks the validators whether they
// refuse them. The save rules are tried row by row on hearing forms; the decision test then puts
// the same kind of form inside a decision as its follow-up. A refusal counts only when its kind is
// Validation.
HearingInput hearing_form(std::string case_id, std::string date, std::optional<std::string> time) {
  HearingInput input;
  input.case_id = std::move(case_id);
  input.hearing_date = std::move(date);
  input.hearing_time = std::move(time);
  return input;
}

HearingDecisionInput decision_form(std::optional<std::string> text, std::optional<HearingInput> next) {
  HearingDecisionInput input;
  input.id = "h";
  input.decision_text = std::move(text);
  input.next_hearing = std::move(next);
  return input;
}

// The error is read only once ok() is false, as an accepted status has none to give.
bool hearing_refused(const Status& status) { return !status.ok() && status.error().kind() == ErrorKind::Validation; }

TEST(HearingServiceChecks, SaveNeedsACaseARealDateAndAnExactTime) {
  struct Case {
    const char* name;
    std::string case_id;
    std::string date;
    std::optional<std::string> time;
    bool accepted;
  };
  // Each refused row has one fault beside otherwise good fields. April has 30 days, so the 31st is
  // refused though well shaped, and an hour needs both digits: 09:30 passes, 9:30 does not.
  const std::vector<Case> cases = {
      {"date only", "c", "2026-05-10", std::nullopt, true},
      {"date and time", "c", "2026-05-10", "09:30", true},
      {"no case", "", "2026-05-10", std::nullopt, false},
      {"a day that does not exist", "c", "2026-04-31", std::nullopt, false},
      {"a date with a time in it", "c", "2026-05-10T09:30", std::nullopt, false},
      {"an hour of one digit", "c", "2026-05-10", "9:30", false},
      {"an empty time", "c", "2026-05-10", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hearing_refused(validate_hearing_input(hearing_form(c.case_id, c.date, c.time))), !c.accepted) << c.name;
  }
}

TEST(HearingServiceChecks, DecisionTextAndFollowUp) {
  EXPECT_TRUE(validate_hearing_decision_input(decision_form(std::nullopt, std::nullopt)).ok());
  EXPECT_TRUE(validate_hearing_decision_input(decision_form("postponed", std::nullopt)).ok());
  // A text of blanks alone is refused, while no text at all is accepted above.
  EXPECT_TRUE(hearing_refused(validate_hearing_decision_input(decision_form(" \t\n", std::nullopt))));

  EXPECT_TRUE(validate_hearing_decision_input(decision_form(std::nullopt, hearing_form("c", "2026-06-01", "10:00"))).ok());
  EXPECT_TRUE(hearing_refused(
      validate_hearing_decision_input(decision_form(std::nullopt, hearing_form("c", "2026-06-31", std::nullopt)))));
  // The text is good here, so the refusal comes from the follow-up's time: 10h00 is as long as
  // 10:00 but lacks the colon.
  EXPECT_TRUE(hearing_refused(
      validate_hearing_decision_input(decision_form("adjourned", hearing_form("c", "2026-06-01", "10h00")))));
}

}  // namespace
}  // namespace tavrilo
