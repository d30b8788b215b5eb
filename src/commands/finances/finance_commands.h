// The finance commands: the fee agreement of a case, its payments, the office's
// expenses and the two summaries. Each row runs the form's check after the gate
// (services/finance_service.h; it needs no vault, so a bad amount or date is
// answered even while locked), then hands the record to the service on the
// vault's connection the row opens (commands/service_work.h): the rows name
// the services themselves, and what is left here are the lists' checks.
#pragma once

#include <string>

#include "commands/finances/finance_records.h"
#include "commands/frame.h"

namespace tavrilo::commands {

// A list's period: a bad date, or an end before its start, is refused.
Status check_payment_list(const PaymentFilter& filter);
Status check_expense_list(const ExpenseFilter& filter);

}  // namespace tavrilo::commands
