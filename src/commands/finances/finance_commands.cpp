/*
 * Both checks hand the filter's two dates to validate_date_range, so payments and expenses refuse
 * a bad period alike.
 */
#include "commands/finances/finance_commands.h"

#include "services/finance_service.h"

namespace tavrilo::commands {

Status check_payment_list(const PaymentFilter& filter) {
  return validate_date_range(filter.from_date, filter.to_date);
}

Status check_expense_list(const ExpenseFilter& filter) {
  return validate_date_range(filter.from_date, filter.to_date);
}

}  // namespace tavrilo::commands
