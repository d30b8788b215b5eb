// What the payment and expense repositories share (and the documents' list its
// assembly): a row read by its id answers its own not-found whatever went
// wrong; their lists are assembled
// from fixed conditions, one per present filter, with the filter values bound to
// fixed parameter numbers; and their sums are single statements of the database.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/json_text.h"
#include "db/connection.h"
#include "db/record_fields.h"

namespace tavrilo::finance_rows {

// One condition of a list and the filter value it binds (as ?1 to ?4, by its
// place in the array, whether or not the others are present).
struct Condition {
  const std::optional<std::string>* value;
  std::string_view sql;
};

// `select` with " WHERE " and the conditions of the present filters joined by
// " AND ", then `order`.
std::string filtered_sql(std::string_view select, const std::array<Condition, 4>& conditions, std::string_view order);

// Binds the present filter values to their fixed parameter numbers.
Status bind_filters(db::Statement& st, const std::array<Condition, 4>& conditions);

// The row of `select` whose id is `id`. No row, and any failure to read it, is
// `missing`: the page is told the record is not there, never why a read failed.
template <class R>
Result<R> read_by_id(db::Connection& conn, std::string_view select, RecordFields<R> fields, ErrorKind missing,
                     std::string_view id) {
  auto record = rows::read_one<R>(conn, std::string(select) + " WHERE id = ?1", fields, missing, id);
  if (!record.ok()) return missing;
  return record;
}

// The rows of `sql` (filtered_sql of these conditions), the present filters
// bound, written as the page's JSON array straight from the rows.
template <class R>
Status write_filtered(db::Connection& conn, const std::string& sql, const std::array<Condition, 4>& conditions,
                      RecordFields<R> fields, JsonText& out) {
  QX_ASSIGN(db::Statement st, conn.prepare(sql));
  QX_TRY(bind_filters(st, conditions));
  return rows::write_rows<R>(out, st, fields);
}

// The single integer of a sum statement with one text parameter. SQLite's SUM
// fails with "integer overflow" instead of wrapping, so an absurd total is
// OPERATION_FAILED, never a wrong figure.
Result<std::int64_t> sum(db::Connection& conn, std::string_view sql, std::string_view id);

}  // namespace tavrilo::finance_rows
