// The attachment store: the folder "attachments" of the data folder, holding one
// stored copy per row of the `attachments` table and nothing else. This file
// fixes its file names and the file work that keeps folder and table together:
// copying a picked file in, committing it with its row, removing both, and the
// unlock-time sweep of what an interrupted add or removal left behind.
//
// Names inside the folder (the id is a lower-case UUID, 36 bytes, no dot):
//   stored   <id> or <id>.<extension>           while the row exists
//   staging  .<stored>.partial                  while an add copies the file
//   removal  <id>.deleting                      while a removal deletes the row
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/result.h"
#include "db/connection.h"
#include "repositories/document_repository.h"

namespace tavrilo {

namespace fs = std::filesystem;

// The extension the stored name keeps from a picked file's name: the bytes after
// the last dot, exactly as written. None when the name has no dot, only a
// leading one or ends in one, or when the stored name it would give is not a
// safe file name (not UTF-8, a character another file system refuses, a
// trailing blank) or would not leave room for the staging name in one file-name
// component (255 bytes). The row's original_filename keeps the real name.
std::optional<std::string> stored_extension(std::string_view file_name);
std::string stored_name_for(std::string_view id, const std::optional<std::string>& extension);
std::string staging_name_for(std::string_view stored_name);
std::string removal_name_for(std::string_view id);

// The store folder of a data folder (nothing is created).
fs::path attachment_store_folder(const fs::path& data_dir);
// The store folder, created (with its parents) when missing.
Result<fs::path> attachments_dir(const App& app);

// Where the stored copy of a recorded `relative_path` lies in the store folder
// `store_dir`. The text comes from a database row, so it is checked as if it
// came from outside: it must be one bare file name ("VALIDATION_FAILED" for the
// empty text, "." and "..", a slash, a backslash, a colon, a NUL or any other C0
// control character; a row holding "<other-id>.pdf\0x" would otherwise name
// another document's file once a system call stops at the NUL). A store folder
// that is a link is refused too, so no name resolves to a file outside the
// store; a store that cannot be looked at gives that failure, a missing one
// the joined path. Nothing is opened or created. Every use of a stored name goes through
// this: opening, revealing and removing a copy, and the deletions.
Result<fs::path> stored_copy_path(const fs::path& store_dir, std::string_view relative_path);
// The same in two halves, for a caller that resolves many names in one
// operation: the store folder looked at once ("VALIDATION_FAILED" when it is a
// link), then each name checked and joined to it.
Result<fs::path> checked_store_folder(const fs::path& store_dir);
Result<fs::path> stored_name_in(const fs::path& checked_store_dir, std::string_view relative_path);

// Size and lower-case SHA-256 of a stored copy, read back from the store.
struct StoredBytes {
  std::int64_t size = 0;
  std::string sha256;
};

// Streams the picked file into the staging path (replacing a file of that
// name) through a bounded buffer, flushes it, and reads it back for its size
// and digest. On failure the staging file is removed and the failure is `Io`,
// or "ATTACHMENT_SOURCE_MISSING" when the source is no longer a regular file.
Result<StoredBytes> copy_into_store(const fs::path& source, const fs::path& staging);

// Makes the row and the stored copy appear together: in one transaction the row
// is inserted, the flushed staging file made read-only (0400) and renamed to its
// final name, the folder flushed, then the transaction commits. Any failure
// rolls back and removes both the staging and the final file.
Status commit_attachment(db::Connection& conn, const fs::path& staging, const fs::path& final_path,
                         const AttachmentRecord& record);

// The file-and-row work of a removal: rename the copy to its removal name,
// delete the row with one statement, delete the renamed copy; a failed delete
// renames it back. A copy already missing is no obstacle.
Status remove_attachment_file_and_row(db::Connection& conn, const fs::path& store_dir, std::string_view id);

// What the sweep did, for its tests and its log line.
struct StoreSweep {
  int removed = 0;  // staging files, and removal files whose row is gone
  int restored = 0;  // removal files whose row still exists, renamed back
  int moved = 0;     // files no row names, moved to an emergency folder
};

// Run at unlock under files_lock: removes the store's own leftovers, recognised
// by their exact names (staging files; a removal file whose row is gone), puts a
// removal file back under its row's stored name when the row still exists and
// the name is free, and moves every other file that no row names, whatever its
// name, into "EmergencySnapshots/<stamp>-store-leftovers" instead of deleting
// it. Folders and links are left for the backup's check to refuse.
Result<StoreSweep> sweep_attachment_store(db::Connection& conn, const fs::path& data_dir);

// The sweep as unlock runs it, on the connection the unlock opened. The caller
// holds files_lock, taken before the vault's files lock as a backup takes them
// (one order for the two everywhere). A failure is logged and does not stop the
// unlock; what stays behind is refused by the next backup as before.
void sweep_attachment_store_at_unlock(const App& app, db::Connection& conn);

}  // namespace tavrilo
