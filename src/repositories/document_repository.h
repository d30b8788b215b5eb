// Reads of the `attachments` table that do not need the whole record: what the
// backup proves about the attachment store. The documents' own operations grow here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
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

// The attachment store: one folder of the data folder holding every stored file
// under its bare file name.
inline constexpr const char* kAttachmentStoreFolderName = "attachments";
std::filesystem::path attachment_store_folder(const std::filesystem::path& data_dir);

// Where the stored file of a recorded `relative_path` lies. The text comes from a
// database row, so it is checked as if it came from outside: it must be one bare
// file name ("VALIDATION_FAILED" for the empty text, "." and "..", a slash, a
// backslash, a colon, a NUL or any other C0 control character; a row holding
// "<other-id>.pdf\0x" would otherwise name another document's file once a system
// call stops at the NUL). A store folder that is a link is refused too, so no
// name resolves to a file outside the store. Nothing is opened or created.
Result<std::filesystem::path> attachment_store_path(const std::filesystem::path& data_dir,
                                                    std::string_view relative_path);

// Every row, in the database's order. A NULL or mistyped column is a database failure.
Result<std::vector<AttachmentCheckRow>> select_attachment_check_rows(db::Connection& connection);

}  // namespace tavrilo
