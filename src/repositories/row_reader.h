// Typed reads of one result row for the record readers: a column must hold the
// storage class its field needs. A value of another type (or NULL in a required
// column) is a conversion failure, reported as the database error it is
// (OPERATION_FAILED), never silently turned into an empty text or zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo::rows {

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
  for (;;) {
    QX_ASSIGN(bool row, st.step());
    if (!row) return list;
    QX_ASSIGN(T item, read(st));
    list.push_back(std::move(item));
  }
}

// A write by id changed its row; `none` when it found no row to change.
inline Status changed_one(db::Connection& conn, ErrorKind none) {
  if (conn.changes() == 0) return none;
  return {};
}

}  // namespace tavrilo::rows
