// Reading result rows and assembling statements, shared by every repository.
//
// Typed reads of one column: a column must hold the storage class its field
// needs. A value of another type (or NULL in a required column) is a conversion
// failure, reported as the database error it is (OPERATION_FAILED), never
// silently turned into an empty text or zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo {

// Parameters of a statement assembled from fixed pieces: each value gets the
// next number, and only its placeholder ever enters the SQL text.
class SqlParameters {
 public:
  // "?N" for the value; the same placeholder may be used several times.
  std::string add(std::string value) {
    values_.push_back(std::move(value));
    return "?" + std::to_string(values_.size());
  }
  Status bind(db::Statement& st) const {
    for (std::size_t i = 0; i < values_.size(); ++i) QX_TRY(st.bind_text(static_cast<int>(i + 1), values_[i]));
    return {};
  }
  // The values in the order of their numbers.
  const std::vector<std::string>& values() const { return values_; }

 private:
  std::vector<std::string> values_;
};

// Steps through every row, calling on_row(statement) for each; on_row returns
// nothing, or a Status that ends the loop when it fails.
template <class F>
Status for_each_row(db::Statement& st, F on_row) {
  for (;;) {
    QX_ASSIGN(bool row, st.step());
    if (!row) return {};
    if constexpr (std::is_void_v<decltype(on_row(st))>) {
      on_row(st);
    } else {
      QX_TRY(on_row(st));
    }
  }
}

// The texts of a JSON array of texts made by json_group_array (nulls skipped).
// Names are aggregated this way, never joined with a separator, because a
// company name may hold any separator ("شركة النيل، فرع الجيزة").
Result<std::vector<std::string>> read_text_array(std::string_view json);

namespace rows {

Result<std::string> text(const db::Statement& st, int column);
Result<std::optional<std::string>> optional_text(const db::Statement& st, int column);
Result<std::int64_t> integer(const db::Statement& st, int column);
// The same reads into a value that is kept from row to row: its storage is
// reused, so a long list read through one record allocates little per row.
Status text_into(const db::Statement& st, int column, std::string& out);
Status optional_text_into(const db::Statement& st, int column, std::optional<std::string>& out);

// The first row of a statement read by `read`; `none` when there is no row.
template <class Read>
auto first(db::Statement& st, Read read, ErrorKind none) -> decltype(read(st)) {
  QX_ASSIGN(bool row, st.step());
  if (!row) return none;
  return read(st);
}

// Every row read by `read`, in order; the first failure ends the list.
template <class T, class Read>
Result<std::vector<T>> all(db::Statement& st, Read read) {
  std::vector<T> list;
  QX_TRY(for_each_row(st, [&](db::Statement& row) -> Status {
    QX_ASSIGN(T item, read(row));
    list.push_back(std::move(item));
    return {};
  }));
  return list;
}

// A write by id changed its row; `none` when it found no row to change.
inline Status changed_one(db::Connection& conn, ErrorKind none) {
  if (conn.changes() == 0) return none;
  return {};
}

}  // namespace rows
}  // namespace tavrilo
