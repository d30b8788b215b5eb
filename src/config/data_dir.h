// The data folder: where the application keeps the user's vault. It is resolved
// afresh by every command that needs it; nothing caches it.
#pragma once

#include <filesystem>
#include <optional>

#include "base/app.h"
#include "base/result.h"

namespace tavrilo {

inline constexpr const char* kDataFolderName = "TavriloVandi";

// The data folder's own entries. Every part of the program names them from here.
inline constexpr const char* kSecurityFileName = "security.json";
inline constexpr const char* kDatabaseFileName = "tavrilo.sqlite";
inline constexpr const char* kAttachmentsFolderName = "attachments";  // the attachment store
inline constexpr const char* kBackupsFolderName = "Backups";
inline constexpr const char* kSnapshotsFolderName = "EmergencySnapshots";
inline constexpr const char* kOperationJournalName = "vault-operation.json";
inline constexpr const char* kDeleteJournalName = "vault-delete.json";

// The application folder from the environment: $XDG_DATA_HOME (when absolute)
// or ~/.local/share, joined with the application's identifier. Empty when
// neither is known.
std::optional<std::filesystem::path> application_dir_from_environment();

// Creates the data folder (mode 0700) with every missing parent and returns it.
Result<std::filesystem::path> ensure_data_dir(const App& app);

// Whether a destination the user chose lies inside the data folder (or is the
// folder itself), by files::is_within: a file written there could replace the
// vault's own. True too when the data folder is unknown or cannot be resolved.
bool is_inside_data_folder(const App& app, const std::filesystem::path& destination);

// Makes the data folder and every folder in it private to the user (0700) and
// every file in it 0600, as the program creates them; an older folder or one
// copied in by hand may be looser. Links are neither followed nor changed.
void tighten_data_folder_modes(const std::filesystem::path& data_dir);

}  // namespace tavrilo
