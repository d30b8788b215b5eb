// What a case's and a client's money add up to. Every figure is a sum computed by
// the database; neither summary checks that its case or client exists (an
// unknown id gives zeros) or looks at the archive: archived records count too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo {

struct CaseFinanceSummary {
  std::string case_id;
  std::int64_t agreed_fee_minor = 0;   // the fee agreement's amount, 0 without one
  std::int64_t received_minor = 0;     // every payment of the case
  std::int64_t outstanding_minor = 0;  // agreed - received, never below 0
  std::int64_t expenses_minor = 0;     // every expense charged to the case
  std::int64_t net_cash_minor = 0;     // received - expenses, negative when more was spent
  bool operator==(const CaseFinanceSummary&) const = default;
};

struct ClientFinanceSummary {
  std::string client_id;
  std::int64_t received_minor = 0;  // what the client paid, on any case
  // The client's own expenses and, in full, every expense of each case the
  // client is a party of (a case shared with others counts for each of them).
  std::int64_t expenses_minor = 0;
  std::int64_t net_cash_minor = 0;
  bool operator==(const ClientFinanceSummary&) const = default;
};

// Reads only. A sum beyond 64 bits is OPERATION_FAILED; since every operand then
// lies between 0 and the largest 64-bit value, the differences cannot overflow.
Result<CaseFinanceSummary> case_finance_summary(db::Connection& conn, std::string_view case_id);
Result<ClientFinanceSummary> client_finance_summary(db::Connection& conn, std::string_view client_id);

}  // namespace tavrilo
