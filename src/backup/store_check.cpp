#include "backup/store_check.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <set>

#include "base/file_system.h"
#include "backup/format.h"

namespace tavrilo::backup {

namespace {

// The device names that Windows reserves whatever the extension.
bool is_reserved_device(std::string_view stem) {
  if (stem.empty()) return false;
  // Full Unicode upper-casing, as the file systems that reserve these names compare them.
  std::u16string utf16(stem.size() * 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  u_strFromUTF8(reinterpret_cast<UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()), &len16, stem.data(),
                static_cast<int32_t>(stem.size()), &status);
  if (U_FAILURE(status)) return false;
  std::u16string upper(static_cast<std::size_t>(len16) * 3 + 4, u'\0');
  int32_t upper_len = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
                                   reinterpret_cast<const UChar*>(utf16.data()), len16, "", &status);
  if (U_FAILURE(status)) return false;
  upper.resize(static_cast<std::size_t>(upper_len));
  static const std::array<std::u16string_view, 4> kPlain = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (auto name : kPlain)
    if (upper == name) return true;
  if (upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) && upper[3] >= u'1' &&
      upper[3] <= u'9')
    return true;
  return false;
}

}  // namespace

bool is_safe_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;  // not UTF-8
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  return !is_reserved_device(name.substr(0, name.find('.')));
}

Result<StoreLayout> check_store_layout(const std::vector<AttachmentCheckRow>& rows, const fs::path& folder) {
  std::unordered_map<std::string, const AttachmentCheckRow*> by_name;
  for (const auto& row : rows) {
    if (!is_safe_file_name(row.relative_path)) return ErrorKind::BackupInvalid;
    if (!by_name.emplace(row.relative_path, &row).second) return ErrorKind::BackupInvalid;
  }
  StoreLayout layout;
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
    if (it->second->file_size_bytes < 0 || info->size != static_cast<std::uint64_t>(it->second->file_size_bytes))
      return ErrorKind::BackupInvalid;
    found.insert(name);
    layout.files.push_back(*it->second);
  }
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
    if (size != static_cast<std::uint64_t>(row.file_size_bytes) || sha.hex() != row.sha256)
      return ErrorKind::BackupInvalid;
  }
  return {};
}

}  // namespace tavrilo::backup
