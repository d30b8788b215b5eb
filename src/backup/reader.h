// Opening and checking a backup file.
//
// The envelope is read in one pass: everything but the ciphertext's text is
// kept and parsed strictly; the ciphertext is decoded and decrypted as it is
// read, into a private temporary file (0600, in the data folder) that is
// accepted only once the tag has been checked. Everything afterwards reads
// that file, never the user's file again, in constant memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "backup/format.h"
#include "db/connection.h"
#include "base/secret.h"

namespace tavrilo::backup {

namespace fs = std::filesystem;

struct BackupCredential {
  enum class Kind { Password, RecoveryKey, VaultKey } kind = Kind::VaultKey;
  SecretString secret;  // the typed password or recovery key, exactly as typed
};

// The decrypted archive of a backup, removed with the object.
class OpenedBackup {
 public:
  OpenedBackup() = default;
  OpenedBackup(OpenedBackup&& other) noexcept;
  OpenedBackup& operator=(OpenedBackup&& other) noexcept;
  OpenedBackup(const OpenedBackup&) = delete;
  OpenedBackup& operator=(const OpenedBackup&) = delete;
  ~OpenedBackup();

  fs::path archive;  // the private temporary holding the ZIP archive
  SecurityFile security;
  DataKey data_key;
  std::uint8_t envelope_version = kFormatVersion;
};

// Reads and checks the envelope without a key; "ciphertext" stays empty.
Result<BackupEnvelope> parse_backup_envelope(const fs::path& path);

// `current_key` is the session's key (null when there is none); `work_dir` is
// where the private temporary goes (the data folder).
Result<OpenedBackup> open_backup(const fs::path& path, const DataKey* current_key, const BackupCredential& credential,
                                 const fs::path& work_dir);

// The archive's end record, entries, manifest and checksums.
Status validate_backup_archive(const fs::path& archive, std::uint8_t expected_format_version);

// The same checks with the payload's hashes left to the caller, who reads every
// payload entry once anyway (a restore hashes while it extracts): the manifest
// and the checksums come back for that.
struct CheckedArchive {
  BackupManifest manifest;
  BackupChecksums checksums;  // entry name -> SHA-256 text, every payload entry
};
Result<CheckedArchive> check_backup_archive_layout(const fs::path& archive, std::uint8_t expected_format_version);

// "PRAGMA integrity_check" must answer exactly "ok".
Status check_integrity(db::Connection& connection);

}  // namespace tavrilo::backup
