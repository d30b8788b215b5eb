/*
 * Looks up a case's archived_at by id and turns a missing row or a set time into its own error.
 */
#include "repositories/case_guard.h"

namespace tavrilo {

Status ensure_case_not_archived(db::Connection& conn, std::string_view case_id) {
  QX_ASSIGN(db::Statement st, conn.prepare("SELECT archived_at FROM cases WHERE id = ?1"));
  QX_TRY(st.bind_text(1, case_id));
  QX_ASSIGN(bool row, st.step());
  if (!row) return ErrorKind::CaseNotFound;
  if (!st.column_is_null(0)) return ErrorKind::CaseArchived;
  return {};
}

}  // namespace tavrilo
