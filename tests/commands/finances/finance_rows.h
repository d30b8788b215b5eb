// The inputs of the finance tests: a payment, an expense and a fee agreement
// with every required field, to vary one field at a time.
#pragma once

#include <string>

#include "commands/hearings/record_rows.h"

namespace tavrilo::testing {

inline ojson payment(const std::string& case_id, const std::string& payer, std::int64_t amount = 1000,
                     const std::string& date = "2026-03-10", const ojson& extra = ojson::object()) {
  return with_fields(
      {{"caseId", case_id}, {"payerClientId", payer}, {"amountMinor", amount}, {"paymentDate", date}}, extra);
}

inline ojson expense(std::int64_t amount = 500, const ojson& links = ojson::object(),
                     const std::string& date = "2026-03-10") {
  return with_fields({{"amountMinor", amount}, {"expenseDate", date}, {"expenseType", "COURT_FEE"}}, links);
}

inline ojson fee(const std::string& case_id, std::int64_t amount, const ojson& extra = ojson::object()) {
  return with_fields({{"caseId", case_id}, {"amountMinor", amount}}, extra);
}

// A document of an expense, as the attachment store records it.
inline void attach_to_expense(RecordRows& rows, const std::string& expense_id) {
  rows.run("INSERT INTO attachments (id, expense_id, original_filename, stored_filename, relative_path, "
           "file_size_bytes, sha256, created_at, updated_at) VALUES (?1, ?2, 'receipt.pdf', 's.pdf', 's.pdf', 1, ?3, "
           "?4, ?4)",
           new_uuid_v4(), expense_id, std::string(64, 'a'), std::string(RecordRows::kStamp));
}

}  // namespace tavrilo::testing
