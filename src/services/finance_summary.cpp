/*
 * Fills each summary from separate repository queries on the caller's connection, then derives the
 * remaining figures in memory. A query that fails ends the function with its error, so a caller
 * never receives a half-filled summary.
 */
#include "services/finance_summary.h"

#include <algorithm>

#include "repositories/expense_repository.h"
#include "repositories/fee_agreement_repository.h"
#include "repositories/payment_repository.h"

namespace tavrilo {

Result<CaseFinanceSummary> case_finance_summary(db::Connection& conn, std::string_view case_id) {
  CaseFinanceSummary s;
  s.case_id = std::string(case_id);
  QX_ASSIGN(std::optional<FeeAgreement> agreement, get_fee_agreement(conn, case_id));
  s.agreed_fee_minor = agreement ? agreement->amount_minor : 0;
  QX_ASSIGN(s.received_minor, sum_payments_of_case(conn, case_id));
  QX_ASSIGN(s.expenses_minor, sum_expenses_of_case(conn, case_id));
  // An overpaid case owes nothing: 1000 agreed and 1200 received gives 0, while 300 received
  // leaves 700. A case without an agreement therefore has nothing outstanding either.
  s.outstanding_minor = std::max<std::int64_t>(s.agreed_fee_minor - s.received_minor, 0);
  s.net_cash_minor = s.received_minor - s.expenses_minor;
  return s;
}

Result<ClientFinanceSummary> client_finance_summary(db::Connection& conn, std::string_view client_id) {
  ClientFinanceSummary s;
  s.client_id = std::string(client_id);
  QX_ASSIGN(s.received_minor, sum_payments_by_payer(conn, client_id));
  QX_ASSIGN(s.expenses_minor, sum_expenses_for_client(conn, client_id));
  s.net_cash_minor = s.received_minor - s.expenses_minor;
  return s;
}

}  // namespace tavrilo
