// Reads of the `attachments` table that do not need the whole record: what the
// backup proves about the attachment store. The documents' own operations grow here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo {

// One stored document as the store check sees it.
struct AttachmentCheckRow {
  std::string relative_path;  // the stored file name inside the store folder
  std::int64_t file_size_bytes = 0;
  std::string sha256;
};

// Every row, in the database's order. A NULL or mistyped column is a database failure.
Result<std::vector<AttachmentCheckRow>> select_attachment_check_rows(db::Connection& connection);

}  // namespace tavrilo
