// Saving a copy of a backup elsewhere (a USB drive, say): written beside the
// destination under a temporary name, flushed, read back and compared with
// the source, and only then given its name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/app.h"
#include "base/result.h"

namespace tavrilo::backup {

namespace fs = std::filesystem;

inline constexpr const char* kBackupFilterName = "نسخة قادرلي الاحتياطية (Qaderly backup)";

// The destination with the extension "qxvbackup" (Office.pdf -> Office.qxvbackup).
fs::path backup_destination(const fs::path& picked);

// What a copy's destination must be before anything is written: the backup
// destination of `picked` lies outside the data folder ("VALIDATION_FAILED";
// a copy among the vault's own files would be taken for one of them, and in
// the attachment store it would fail every later backup), unless it is
// `source` itself, which is copied to nothing; and what is there already is a
// file ("VALIDATION_FAILED" for a FIFO, a socket, a device node or a folder).
Status check_backup_destination(const fs::path& data_dir, const fs::path& source, const fs::path& picked);

// Copies `source` to the backup destination of `picked` and answers its file
// name, after check_backup_destination. Only `picked` itself, which the user
// confirmed in the dialog, may be replaced: when the extension had to change,
// an existing file of the final name is left alone and the copy fails.
Result<std::string> copy_backup_to(const fs::path& data_dir, const fs::path& source, const fs::path& picked);

// The native save dialog with the backup filter, proposing `default_name`.
Result<fs::path> pick_backup_destination(const App& app, const std::string& default_name);

// Saves a copy of the newest backup and answers the copy's file name: the
// newest file is fixed first, then `choose(default_name)`, given that file's
// name, gives the destination (the caller shows the save dialog with the gate
// free there), and the copy follows as copy_backup_to makes it.
Result<std::string> save_backup_copy(const App& app,
                                     const std::function<Result<fs::path>(const std::string& default_name)>& choose);

}  // namespace tavrilo::backup
