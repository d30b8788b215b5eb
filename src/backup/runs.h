// One backup run from start to end, recorded in `backup_history`, and the
// questions about earlier runs: the latest successful one and the newest file
// of the "Backups" folder.
#pragma once

#include <filesystem>
#include <string>

#include "base/app.h"
#include "base/result.h"
#include "services/vault/journal.h"

namespace tavrilo::backup {

namespace fs = std::filesystem;

// The data folder's "Backups" and "attachments": the names the vault's journal knows.
using ::tavrilo::kAttachmentsFolderName;
using ::tavrilo::kBackupsFolderName;

// Writes a verified backup into "Backups" and records the run; answers the new
// file's name. The caller holds the operation gate and neither file lock.
Result<std::string> perform_backup(const App& app, std::string_view stamp);

// The newest entry with the extension "qxvbackup" (by modification time, the
// greater path among equal times); "BACKUP_MISSING" when there is none.
Result<fs::path> find_newest_backup(const fs::path& folder);
Result<fs::path> newest_backup_file(const App& app);

// The last component of a path as UTF-8 text.
std::string file_name_text(const fs::path& path);

}  // namespace tavrilo::backup
