// The one rule between the attachment store and its table: the store folder
// holds exactly the files that the `attachments` rows name, each a regular file
// with a safe name and with the row's size and SHA-256.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/file_name.h"
#include "base/result.h"
#include "db/connection.h"
#include "repositories/document_repository.h"

namespace tavrilo::backup {

namespace fs = std::filesystem;

// The managed-folder name rule, shared with the attachment store that makes the names.
using ::tavrilo::is_safe_file_name;

// The name of a document's entry after "attachments/": a safe name that fits
// one file-name component, as every stored name does.
inline bool is_stored_document_name(std::string_view name) {
  return name.size() <= kMaxFileNameBytes && is_safe_file_name(name);
}

// The store as the rows describe it, checked without reading any content:
// safe unique names, the folder holding exactly those regular files, each of
// its recorded size. "BACKUP_CORRUPTED" on a mismatch, `Io` when the folder
// cannot be listed. The files come in the folder's listing order.
struct StoreLayout {
  std::vector<AttachmentCheckRow> files;
};
Result<StoreLayout> check_store_layout(const std::vector<AttachmentCheckRow>& rows, const fs::path& folder);

// The layout check and, for every file, its bytes read back and hashed
// (restore proves an extracted store with this).
Status collect_backup_attachments(db::Connection& connection, const fs::path& folder);

}  // namespace tavrilo::backup
