// Typed reads of one result row for the record readers: a column must hold the
// storage class its field needs. A value of another type (or NULL in a required
// column) is a conversion failure, reported as the database error it is
// (OPERATION_FAILED), never silently turned into an empty text or zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/result.h"
#include "db/connection.h"

namespace tavrilo::rows {

Result<std::string> text(const db::Statement& st, int column);
Result<std::optional<std::string>> optional_text(const db::Statement& st, int column);
Result<std::int64_t> integer(const db::Statement& st, int column);

}  // namespace tavrilo::rows
