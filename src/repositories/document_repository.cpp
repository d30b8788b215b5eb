#include "repositories/document_repository.h"

#include <sqlite3.h>

namespace tavrilo {

Result<std::vector<AttachmentCheckRow>> select_attachment_check_rows(db::Connection& connection) {
  QX_ASSIGN(db::Statement st, connection.prepare("SELECT relative_path, file_size_bytes, sha256 FROM attachments"));
  std::vector<AttachmentCheckRow> rows;
  for (;;) {
    QX_ASSIGN(bool has_row, st.step());
    if (!has_row) break;
    if (sqlite3_column_type(st.handle(), 0) != SQLITE_TEXT || sqlite3_column_type(st.handle(), 1) != SQLITE_INTEGER ||
        sqlite3_column_type(st.handle(), 2) != SQLITE_TEXT)
      return map_sqlite_error(SQLITE_MISMATCH, "", false);
    rows.push_back({st.column_text(0), st.column_int64(1), st.column_text(2)});
  }
  return rows;
}

}  // namespace tavrilo
