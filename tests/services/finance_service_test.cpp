// The finance forms' own checks, which run before the session is asked: the
// amount's bounds (the page's largest safe integer), the dates, the method and
// type, and, for an expense, a bad form answered before a doubled link.
#include "services/finance_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrilo {
namespace {

// Hands filled-in forms straight to the finance validators and looks only at the kind of error
// that comes back. A status is turned into an optional kind, with nullopt for an accepted form, so
// one comparison tells acceptance from a particular refusal. Payments run from a table; fee
// agreements and list ranges are called directly. Expenses start from one accepted form, and each
// refused form is a copy with its own fault put in, so the answer can be traced to that change.
std::optional<ErrorKind> finance_refusal(const Status& status) {
  if (status.ok()) return std::nullopt;
  return status.error().kind();
}

TEST(FinanceServiceChecks, PaymentAmountDateAndMethod) {
  struct Case {
    const char* name;
    std::int64_t amount;
    std::string date;
    std::optional<std::string> method;
    bool accepted;
  };
  // The upper bound is inclusive: kMaxAmountMinor passes and one more is refused, while the lowest
  // accepted amount is 1. An absent method passes but an empty one does not, so a form without a
  // method must carry nullopt, not an empty text.
  const std::vector<Case> cases = {
      {"one minor unit", 1, "2026-03-01", std::nullopt, true},
      {"the largest safe amount", kMaxAmountMinor, "2026-03-01", "CASH", true},
      {"one above it", kMaxAmountMinor + 1, "2026-03-01", "CASH", false},
      {"zero", 0, "2026-03-01", std::nullopt, false},
      {"negative", -5, "2026-03-01", std::nullopt, false},
      {"a day that does not exist", 100, "2026-02-30", std::nullopt, false},
      {"no date", 100, "", std::nullopt, false},
      {"an empty method", 100, "2026-03-01", "", false},
      {"a method in lower case", 100, "2026-03-01", "cash", false},
      {"each known method", 100, "2026-03-01", "BANK_TRANSFER", true},
  };
  for (const auto& c : cases) {
    PaymentInput input;
    // Both ids are filled in so that a refusal can come only from the row's own amount, date or
    // method.
    input.case_id = "c";
    input.payer_client_id = "p";
    input.amount_minor = c.amount;
    input.payment_date = c.date;
    input.payment_method = c.method;
    EXPECT_EQ(finance_refusal(validate_payment_input(input)),
              c.accepted ? std::nullopt : std::optional<ErrorKind>(ErrorKind::Validation))
        << c.name;
  }
}

FeeAgreementInput fee_form(std::int64_t amount, std::optional<std::string> date) {
  FeeAgreementInput input;
  input.case_id = "c";
  input.amount_minor = amount;
  input.agreement_date = std::move(date);
  return input;
}

TEST(FinanceServiceChecks, FeeAgreementAndListDatesAreOptionalButReal) {
  EXPECT_TRUE(validate_fee_agreement_input(fee_form(1, std::nullopt)).ok());
  // 2024 is a leap year and 2023 is not, so these two dates differ only by the calendar, not by
  // their shape.
  EXPECT_TRUE(validate_fee_agreement_input(fee_form(1, "2024-02-29")).ok());
  EXPECT_EQ(finance_refusal(validate_fee_agreement_input(fee_form(1, "2023-02-29"))), ErrorKind::Validation);
  EXPECT_EQ(finance_refusal(validate_fee_agreement_input(fee_form(kMaxAmountMinor + 1, std::nullopt))),
            ErrorKind::Validation);
  EXPECT_TRUE(validate_date_range(std::nullopt, std::nullopt).ok());
  EXPECT_TRUE(validate_date_range("2026-01-01", "2026-12-31").ok());
  EXPECT_EQ(finance_refusal(validate_date_range("2026-01-01", "31/12/2026")), ErrorKind::Validation);
  // An end that is given is checked even when the other is absent, and an empty text counts as
  // given.
  EXPECT_EQ(finance_refusal(validate_date_range("", std::nullopt)), ErrorKind::Validation);
}

TEST(FinanceServiceChecks, ExpenseFormIsCheckedBeforeItsLinks) {
  ExpenseInput good;
  good.amount_minor = 100;
  good.expense_date = "2026-03-01";
  good.expense_type = "COURT_FEE";
  EXPECT_TRUE(validate_expense_input(good).ok());

  ExpenseInput both = good;
  both.case_id = "c";
  both.client_id = "";  // an empty text is a link too
  // The amount, date and type are still those of the accepted form, so this kind can come only
  // from the two links.
  EXPECT_EQ(finance_refusal(validate_expense_input(both)), ErrorKind::LinkCaseOrClient);

  // A bad amount, date or type is VALIDATION even when both links are given.
  ExpenseInput bad_amount = both;
  bad_amount.amount_minor = 0;
  EXPECT_EQ(finance_refusal(validate_expense_input(bad_amount)), ErrorKind::Validation);
  ExpenseInput bad_type = both;
  bad_type.expense_type = "TAXI";
  EXPECT_EQ(finance_refusal(validate_expense_input(bad_type)), ErrorKind::Validation);
  ExpenseInput bad_date = good;
  bad_date.expense_date = "2026-13-01";
  EXPECT_EQ(finance_refusal(validate_expense_input(bad_date)), ErrorKind::Validation);
}

}  // namespace
}  // namespace tavrilo
