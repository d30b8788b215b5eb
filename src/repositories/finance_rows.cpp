/*
 * Builds a filtered list's SQL and binds its values in two separate passes, which must be given
 * the same conditions, and runs single-value sums.
 */
#include "repositories/finance_rows.h"

#include "db/rows.h"

namespace tavrilo::finance_rows {

std::string filtered_sql(std::string_view select, const std::array<Condition, 4>& conditions,
                         std::string_view order) {
  std::string sql(select);
  const char* glue = " WHERE ";
  for (const auto& c : conditions) {
    if (!*c.value) continue;
    sql += glue;
    sql += c.sql;
    glue = " AND ";
  }
  sql += ' ';
  sql += order;
  return sql;
}

Status bind_filters(db::Statement& st, const std::array<Condition, 4>& conditions) {
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    // Absent filters keep their number: with only the second present, its value still goes to ?2.
    if (*conditions[i].value) QX_TRY(st.bind_text(static_cast<int>(i + 1), **conditions[i].value));
  }
  return {};
}

Result<std::int64_t> sum(db::Connection& conn, std::string_view sql, std::string_view id) {
  QX_ASSIGN(db::Statement st, conn.prepare(sql));
  QX_TRY(st.bind_text(1, id));
  QX_ASSIGN(bool row, st.step());
  // SUM without GROUP BY yields a row even over nothing, so none is an error, not zero.
  if (!row) return ErrorKind::Operation;
  return rows::integer(st, 0);
}

}  // namespace tavrilo::finance_rows
