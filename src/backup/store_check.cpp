/*
 * Proves the attachment folder against its table in two stages. The layout check compares names,
 * kinds and sizes without opening a file; the full check runs it first and reads and hashes
 * contents only once it has passed. The first mismatch ends either check.
 */
#include "backup/store_check.h"

#include <array>
#include <set>

#include "base/file_system.h"
#include "backup/format.h"

namespace tavrilo::backup {

Result<StoreLayout> check_store_layout(const std::vector<AttachmentCheckRow>& rows, const fs::path& folder) {
  std::unordered_map<std::string, const AttachmentCheckRow*> by_name;
  for (const auto& row : rows) {
    if (!is_safe_file_name(row.relative_path)) return ErrorKind::BackupInvalid;
    if (!by_name.emplace(row.relative_path, &row).second) return ErrorKind::BackupInvalid;
  }
  StoreLayout layout;
  // A missing folder counts as an empty one: it passes with no rows, and with one row the final
  // count, 0 against 1, refuses it.
  QX_ASSIGN(auto folder_info, files::status(folder));
  std::vector<std::string> names;
  if (folder_info) {
    QX_ASSIGN(names, files::list_dir(folder));
  }
  std::set<std::string> found;
  for (const auto& name : names) {
    QX_ASSIGN(auto info, files::link_status(folder / name));
    if (!info) return AppError::io(name + ": gone while the store was listed");
    if (info->kind != files::Kind::File || !is_safe_file_name(name)) return ErrorKind::BackupInvalid;
    auto it = by_name.find(name);
    if (it == by_name.end()) return ErrorKind::BackupInvalid;  // a file that no row names
    // The sign is tested before the cast, which would turn -1 into a huge valid-looking size.
    if (it->second->file_size_bytes < 0 || info->size != static_cast<std::uint64_t>(it->second->file_size_bytes))
      return ErrorKind::BackupInvalid;
    found.insert(name);
    layout.files.push_back(*it->second);
  }
  // Every found name has a row, so equal counts mean equal sets.
  if (found.size() != by_name.size()) return ErrorKind::BackupInvalid;  // a row whose file is missing
  return layout;
}

Status collect_backup_attachments(db::Connection& connection, const fs::path& folder) {
  QX_ASSIGN(auto rows, select_attachment_check_rows(connection));
  QX_ASSIGN(StoreLayout layout, check_store_layout(rows, folder));
  std::string buffer(1 << 20, '\0');
  for (const auto& row : layout.files) {
    auto file = files::InFile::open(folder / row.relative_path);
    if (!file.ok()) return ErrorKind::BackupInvalid;
    Sha256 sha;
    std::uint64_t size = 0;
    for (;;) {
      auto n = file->read(buffer.data(), buffer.size());
      if (!n.ok()) return ErrorKind::BackupInvalid;
      if (*n == 0) break;
      sha.update(std::string_view(buffer.data(), *n));
      size += *n;
    }
    // The size is counted again from the bytes read, since the file may have changed after the
    // layout check.
    if (size != static_cast<std::uint64_t>(row.file_size_bytes) || sha.hex() != row.sha256)
      return ErrorKind::BackupInvalid;
  }
  return {};
}

}  // namespace tavrilo::backup
