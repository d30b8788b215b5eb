// Writing one verified backup file of the unlocked vault.
//
// The database is copied online into a keyed temporary beside it; the store is
// checked against its table; the archive is written to a private temporary in
// the data folder, every document hashed while it is archived; the archive is
// sealed in pieces into ".<uuid>.creating" in the backups folder, which is then
// opened again with the current key and checked like any backup being
// restored. Only then does the final name appear, as a second link of the
// verified file. Memory stays bounded whatever the size of the vault.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "backup/format.h"
#include "db/connection.h"
#include "services/vault/security_file.h"
#include "base/secret.h"

namespace tavrilo::backup {

namespace fs = std::filesystem;

struct CreateBackupInput {
  fs::path database;         // the live "tavrilo.sqlite"
  DataKey data_key;
  SecurityFile header;       // "security.json" as just read
  fs::path backups_dir;      // the data folder's "Backups"
  fs::path attachments_dir;  // the attachment store
  std::string stamp;         // YYYY-MM-DD-HH-MM-SS, used in the name only
  // How long the online copy waits while another process keeps the database busy.
  std::chrono::milliseconds busy_limit{30'000};
};

// YYYY-MM-DD-HH-MM-SS by shape only (the numbers are not range-checked).
bool is_valid_stamp(std::string_view stamp);

// SQLite's online backup of one database into another. The operation gate keeps
// the application's own writers out, so it copies in large steps; another
// process keeping the source busy or locked is waited for up to `busy_limit`
// ("OPERATION_FAILED" after that).
Status copy_database_online(db::Connection& from, db::Connection& to, std::chrono::milliseconds busy_limit);

// The full path of the new file.
Result<fs::path> create_backup(const CreateBackupInput& input);

// Seals an archive file into an envelope file created new at `out`, streaming.
// The nonce is drawn from the random source unless one is given (known-answer tests).
Status seal_archive_file(const fs::path& archive, const DataKey& data_key, const SecurityFile& header,
                         const fs::path& out, const std::optional<std::array<std::uint8_t, kNonceSize>>& nonce = {});

}  // namespace tavrilo::backup
