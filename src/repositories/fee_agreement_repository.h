// The fee agreed for a case: at most one row per case (case_id is UNIQUE),
// replaced in place by every later save and deleted only with its case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo {

// One row of `case_fee_agreements`; the field order is the column order of every read.
struct FeeAgreement {
  std::string id;
  std::string case_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> agreement_date;
  std::optional<std::string> notes;
  std::string created_at;
  std::string updated_at;
  bool operator==(const FeeAgreement&) const = default;
};

// The case's agreement, or nothing when it has none.
Result<std::optional<FeeAgreement>> get_fee_agreement(db::Connection& conn, std::string_view case_id);

// One statement: a new row under `new_id`, or, when the case already has one, its
// amount, date, notes (an absent date or notes clear the stored ones) and
// updated_at replaced, keeping its id and created_at. Returns the row as stored;
// OPERATION_FAILED when it is missing after the write.
Result<FeeAgreement> upsert_fee_agreement(db::Connection& conn, std::string_view new_id, std::string_view case_id,
                                          std::int64_t amount_minor, const std::optional<std::string>& agreement_date,
                                          const std::optional<std::string>& notes, std::string_view now);

}  // namespace tavrilo
