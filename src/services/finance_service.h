// The work of the finance commands: the fee agreement of a case, its payments
// and the office's expenses. The content of a form is checked by its
// validate_... function, which needs no vault (so a bad amount or date is
// answered even while locked); the save, on an open vault connection, checks
// the links and the archived case, chooses between insert and update, stamps
// the times and returns the stored record. A write is one statement, the last
// step, so a refusal changes nothing; the money of an archived case is
// read-only (nothing moves into, out of or within it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "db/database.h"
#include "repositories/expense_repository.h"
#include "repositories/fee_agreement_repository.h"
#include "repositories/payment_repository.h"

namespace tavrilo {

struct FeeAgreementInput {
  std::string case_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> agreement_date;
  std::optional<std::string> notes;
};

struct PaymentInput : PaymentFields {
  std::optional<std::string> id;  // absent: a new payment
};

struct ExpenseInput : ExpenseFields {
  std::optional<std::string> id;  // absent: a new expense
};

// The largest amount the page reads back exactly (2^53 - 1, its largest safe
// integer). A stored amount above it would come back to the page as another
// number, so it is refused before it is stored.
inline constexpr std::int64_t kMaxAmountMinor = 9'007'199'254'740'991;

// VALIDATION unless the amount is positive and at most kMaxAmountMinor and the
// date, when given, is a real calendar day.
Status validate_fee_agreement_input(const FeeAgreementInput& input);
// The same for a payment, whose date is required and whose method, when given,
// is one of the five (an empty method is not one of them).
Status validate_payment_input(const PaymentInput& input);
// The same for an expense and its type; a case and a client together are
// LINK_CASE_OR_CLIENT (the client of a case expense is known through the case).
Status validate_expense_input(const ExpenseInput& input);
// VALIDATION unless each bound of a list, when given, is a real calendar day.
Status validate_date_range(const std::optional<std::string>& from_date, const std::optional<std::string>& to_date);

// Creates or replaces the fee agreement of an active case (the notes are kept
// exactly as typed: the agreement's text is the office's own wording).
Result<FeeAgreement> save_fee_agreement(db::Connection& conn, const FeeAgreementInput& input);
// Creates (no id) or changes (id) a payment; a payment may move to another
// case or payer, never into or out of an archived case.
Result<PaymentRecord> save_payment(db::Connection& conn, const PaymentInput& input);
// Deletes a payment of an active case.
Status remove_payment(db::Connection& conn, const std::string& id);
// Creates (no id) or changes (id) an expense; an expense may move between a
// case, a client and the office, never into or out of an archived case.
Result<ExpenseRecord> save_expense(db::Connection& conn, const ExpenseInput& input);
// Deletes an expense, of an active case when it has one.
Status remove_expense(db::Connection& conn, const std::string& id);

}  // namespace tavrilo
