#include "repositories/document_repository.h"

#include <sqlite3.h>

#include "base/file_system.h"

namespace tavrilo {

std::filesystem::path attachment_store_folder(const std::filesystem::path& data_dir) {
  return data_dir / kAttachmentStoreFolderName;
}

Result<std::filesystem::path> attachment_store_path(const std::filesystem::path& data_dir,
                                                    std::string_view relative_path) {
  if (relative_path.empty() || relative_path == "." || relative_path == "..") return ErrorKind::Validation;
  for (const char c : relative_path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20) return ErrorKind::Validation;
  }
  const std::filesystem::path store = attachment_store_folder(data_dir);
  // A store that cannot be inspected (missing, say) still gives the joined
  // path: nothing will be found there, and nothing outside it is named.
  if (auto info = files::link_status(store); info.ok() && info.value() && info.value()->kind == files::Kind::Symlink)
    return ErrorKind::Validation;
  return store / std::string(relative_path);
}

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
