// Restoring a backup: preparing it in a staging folder beside the live vault,
// proved before anything live is touched, and swapping it in through the
// vault's operation journal, which keeps the replaced vault in an emergency
// snapshot.
//
// Preparing reads the decrypted archive once, the database entry first: it is
// staged and proved (schema, integrity, foreign keys) before any document is
// written, and a document is written only when a row of that database names
// it, never past the size the row records. Every entry is hashed on the way and
// checked against the archive's checksums, its row and libzip's CRC. The
// database entry, and then the documents together, are compared with the free
// space of the data folder's file system before their first byte is written.
// The staged files are flushed with one file-system flush, not one wait per
// file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/result.h"
#include "base/secret.h"
#include "backup/reader.h"
#include "db/record_description.h"
#include "services/vault/security_file.h"
#include "state/app_state.h"

namespace tavrilo::backup {

namespace fs = std::filesystem;

inline constexpr std::string_view kStagingPrefix = ".prepared-";

enum class PasswordSource { CurrentPassword, BackupPassword, NewPassword };
// The page's name of each source, in the order of the enum.
inline constexpr std::string_view kPasswordSources[] = {"currentPassword", "backupPassword", "newPassword"};
inline constexpr ValueList kPasswordSourceList{"PasswordSource", kPasswordSources};
std::string_view password_source_text(PasswordSource source);

// A prepared restore: its staging folder and what the page is shown. Dropping
// it discards the staging folder with everything still in it.
struct StagedRestore final : PreparedRestoreData {
  using PreparedRestoreData::PreparedRestoreData;
  std::string created_at;
  PasswordSource password_source = PasswordSource::CurrentPassword;
  std::uint64_t document_count = 0;
  bool adopts_security = false;
};

// Fewer than 12 Unicode scalar values.
bool is_password_too_short(std::string_view text);

// Turns a backup file into a staged restore without touching the live vault.
// `current_key` is the session's key, null when the vault is locked or absent.
Result<std::unique_ptr<StagedRestore>> prepare_restore(const fs::path& data_dir, const fs::path& backup_file,
                                                       const DataKey* current_key, const BackupCredential& credential,
                                                       const SecretString* new_password);

// Clears what an earlier commit attempt may have left beside the live items;
// every failure (a missing item too) is ignored.
void remove_restore_temporaries(const fs::path& database, const fs::path& attachments);

// Moves the staged items beside the live ones and swaps them in through the
// journal. `live_key`, when the session has one, lets the live database be
// opened and closed first, so SQLite settles a hot journal it may have left
// beside it; without a key such side files move into the snapshot with it.
Status commit_restore(const fs::path& database, const fs::path& attachments, std::unique_ptr<StagedRestore> staged,
                      const DataKey* live_key);

// Whether a restore may run now: no journal pending, and a session whenever a
// complete vault (a non-empty database beside "security.json") exists.
Status check_restore_allowed(const App& app);

// The native open dialog with the backup filter.
Result<fs::path> pick_backup_source(const App& app);

// Start-up: removes what a process that ended abruptly left in the data folder
// holding plaintext or half-written copies: staging folders, discarded trees,
// opened-backup and database-copy temporaries, restore temporaries when no
// journal owns them, and half-written backups in "Backups". Only exact name
// patterns are taken.
void sweep_leftovers(const fs::path& data_dir);

}  // namespace tavrilo::backup
