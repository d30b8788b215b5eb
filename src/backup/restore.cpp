#include "backup/restore.h"

#include <zip.h>

#include <map>
#include <system_error>

#include "backup/copy.h"
#include "backup/runs.h"
#include "backup/store_check.h"
#include "base/file_system.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "repositories/backup_repository.h"
#include "repositories/document_repository.h"
#include "services/vault/crypto.h"
#include "services/vault/journal.h"
#include "services/vault/vault_service.h"
#include "shell/shell.h"
#include "backup/zip_handles.h"

namespace tavrilo::backup {

namespace {

constexpr const char* kStagedDatabase = "database.sqlite";
constexpr const char* kStagedSecurity = "security.json";
// Room left beside what a restore writes: SQLite's journal while the staged
// copy is migrated, the folders' own blocks.
constexpr std::uint64_t kSpaceMargin = 64ull << 20;

// Removes a tree through the file-system seam, ignoring every failure.
void remove_tree_quietly(const fs::path& path) {
  auto info = files::link_status(path);
  if (!info.ok() || !info.value()) return;
  if (info.value()->kind != files::Kind::Directory) {
    (void)files::remove_file(path);
    return;
  }
  if (auto names = files::list_dir(path); names.ok())
    for (const auto& name : *names) remove_tree_quietly(path / name);
  (void)files::remove_dir(path);
}

Status require_space(const fs::path& data_dir, std::uint64_t needed) {
  QX_ASSIGN(std::uint64_t available, files::available_space(data_dir));
  if (available < needed + kSpaceMargin)
    return AppError(ErrorKind::Operation, "not enough free space in the data folder for this restore");
  return {};
}

// A header re-sealed for a new password; `version` and the recovery envelope stay.
Result<SecurityFile> reseal_for_new_password(SecurityFile header, const SecretString& new_password,
                                             const DataKey& data_key) {
  std::vector<std::uint8_t> salt = random_bytes(kSaltSize);
  auto derived = derive_key(new_password.str(), salt, kNewFileCosts.memory_kib, kNewFileCosts.iterations,
                            kNewFileCosts.parallelism);
  if (!derived.ok()) return ErrorKind::InvalidPassword;
  QX_ASSIGN(Envelope sealed, seal_envelope(*derived, data_key));
  header.salt = base64_encode(salt);
  header.memory_kib = kNewFileCosts.memory_kib;
  header.iterations = kNewFileCosts.iterations;
  header.parallelism = kNewFileCosts.parallelism;
  header.password_envelope = std::move(sealed);
  return header;
}

// The staged database opened, brought to the current schema and proved
// (integrity and foreign keys), before any document is extracted: its rows
// decide which documents are written at all.
Result<db::Connection> prove_staged_schema(const fs::path& database, const DataKey& key,
                                           std::int64_t manifest_schema) {
  auto opened = db::open_vault_database(database, key);
  if (!opened.ok())
    return opened.error().kind() == ErrorKind::VaultNewerSchema ? ErrorKind::BackupNewerVersion
                                                                : ErrorKind::BackupInvalid;
  db::Connection conn = std::move(opened).value();
  const std::int64_t version = db::read_schema_version(conn);
  if (version > db::kCurrentSchemaVersion) return ErrorKind::BackupNewerVersion;
  if (version != manifest_schema) return ErrorKind::BackupInvalid;
  if (!db::prepare_for_session(conn).ok()) return ErrorKind::BackupInvalid;
  QX_TRY(check_integrity(conn));
  {
    QX_ASSIGN(db::Statement st, conn.prepare("PRAGMA foreign_key_check"));
    QX_ASSIGN(bool violation, st.step());
    if (violation) return ErrorKind::BackupInvalid;
  }
  return conn;
}

// The archive's payload entries, found by name.
struct PayloadEntry {
  zip_uint64_t index = 0;
  std::string name;
  std::uint64_t size = 0;  // as the archive declares it
};
struct PayloadEntries {
  std::optional<PayloadEntry> database;
  std::map<std::string, PayloadEntry> documents;  // by file name
};

Result<PayloadEntries> payload_entries(zip_t* za) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) return AppError(ErrorKind::Zip, "the archive's entries cannot be counted");
  PayloadEntries out;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return AppError(ErrorKind::Zip, "an entry cannot be read");
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
    if (raw == nullptr) return ErrorKind::BackupInvalid;
    PayloadEntry entry{i, raw, st.size};
    if (entry.name == kStagedDatabase) {
      out.database = std::move(entry);
    } else if (entry.name.starts_with("attachments/")) {
      std::string file = entry.name.substr(12);
      if (!is_stored_document_name(file)) return ErrorKind::BackupInvalid;
      out.documents.emplace(std::move(file), std::move(entry));
    }
  }
  if (!out.database) return ErrorKind::BackupInvalid;
  return out;
}

// Streams one entry into a new file, never past `size` bytes (its declared size
// is checked against `size` before the file is made, and libzip's own size and
// CRC checks hold it to the declaration), and answers the hash of what it wrote.
Result<std::string> extract_entry(zip_t* za, const PayloadEntry& entry, std::uint64_t size, const fs::path& target,
                                  std::string& buffer) {
  if (entry.size != size) return ErrorKind::BackupInvalid;
  ZipFileHandle in(zip_fopen_index(za, entry.index, 0));
  if (!in) return AppError(ErrorKind::Zip, entry.name + ": " + zip_strerror(za));
  QX_ASSIGN(files::OutFile out, files::OutFile::create(target, files::Create::Truncate));
  Sha256 sha;
  std::uint64_t done = 0;
  for (;;) {
    // One byte beyond the size is enough to see an entry that lies about it.
    const auto want = static_cast<zip_uint64_t>(std::min<std::uint64_t>(buffer.size(), size - done + 1));
    const zip_int64_t n = zip_fread(in.get(), buffer.data(), want);
    if (n < 0) return ErrorKind::BackupInvalid;  // libzip's CRC or size check failed
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
    if (done > size) return ErrorKind::BackupInvalid;
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
    sha.update(piece);
    QX_TRY(out.write(piece));
  }
  if (done != size) return ErrorKind::BackupInvalid;
  QX_TRY(out.close());
  return sha.hex();
}

// The payload streamed into the staging folder, the database first: nothing of
// a document is written before the staged database has proved itself and
// names it, and no document is written past the size its row records, so an
// entry that no row names, or one larger than its row, costs no disk at all.
// The database entry is bounded by the free space, and so are the documents
// together once their sizes are known from the rows. Each file is hashed as it
// is written and held to the archive's checksums and to its row's digest.
// Answers the proved connection to the staged database.
Result<db::Connection> extract_payload(const fs::path& archive, const CheckedArchive& checked,
                                       const fs::path& staging, const fs::path& data_dir, const DataKey& key) {
  int error = 0;
  ZipHandle za(zip_open(archive.c_str(), ZIP_RDONLY, &error));
  if (!za) return AppError(ErrorKind::Zip, "the decrypted archive cannot be reopened");
  QX_ASSIGN(PayloadEntries entries, payload_entries(za.get()));
  std::string buffer(kZipChunk, '\0');

  const PayloadEntry& database = *entries.database;
  QX_TRY(require_space(data_dir, database.size));
  const fs::path database_path = staging / kStagedDatabase;
  QX_ASSIGN(std::string database_hash, extract_entry(za.get(), database, database.size, database_path, buffer));
  if (database_hash != checked.checksums.at(database.name)) return ErrorKind::BackupInvalid;
  QX_ASSIGN(db::Connection conn, prove_staged_schema(database_path, key, checked.manifest.schema_version));

  QX_ASSIGN(auto rows, select_attachment_check_rows(conn));
  std::map<std::string, const AttachmentCheckRow*> by_name;
  for (const auto& row : rows) by_name.emplace(row.relative_path, &row);
  std::uint64_t needed = 0;
  for (const auto& [file, entry] : entries.documents) {
    auto row = by_name.find(file);
    if (row == by_name.end() || row->second->file_size_bytes < 0 ||
        entry.size != static_cast<std::uint64_t>(row->second->file_size_bytes))
      return ErrorKind::BackupInvalid;
    needed += entry.size;
  }
  QX_TRY(require_space(data_dir, needed));
  for (const auto& [file, entry] : entries.documents) {
    const AttachmentCheckRow& row = *by_name.at(file);
    QX_ASSIGN(std::string hash, extract_entry(za.get(), entry, static_cast<std::uint64_t>(row.file_size_bytes),
                                              staging / kAttachmentsFolderName / file, buffer));
    if (hash != checked.checksums.at(entry.name) || hash != row.sha256) return ErrorKind::BackupInvalid;
  }
  return conn;
}

// The extracted store against the proved database's rows: every row's file
// there, nothing else (the documents were held to their rows' sizes and
// digests as they were written); then the run that made the backup settled.
Status prove_staged_store(db::Connection conn, const fs::path& staging, std::int64_t backup_size) {
  QX_ASSIGN(auto rows, select_attachment_check_rows(conn));
  QX_TRY(check_store_layout(rows, staging / kAttachmentsFolderName));
  QX_TRY(settle_restored_backup_run(conn, backup_size));
  conn.close();
  return {};
}

}  // namespace

std::string_view password_source_text(PasswordSource source) {
  switch (source) {
    case PasswordSource::CurrentPassword:
      return kPasswordSources[0];
    case PasswordSource::BackupPassword:
      return kPasswordSources[1];
    case PasswordSource::NewPassword:
      return kPasswordSources[2];
  }
  return kPasswordSources[0];
}

bool is_password_too_short(std::string_view text) { return !password_long_enough(text); }

Result<std::unique_ptr<StagedRestore>> prepare_restore(const fs::path& data_dir, const fs::path& backup_file,
                                                       const DataKey* current_key, const BackupCredential& credential,
                                                       const SecretString* new_password) {
  using Kind = BackupCredential::Kind;
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  if (credential.kind == Kind::RecoveryKey && (new_password == nullptr || is_password_too_short(new_password->str())))
    return ErrorKind::Validation;

  // The decrypted archive is written beside the vault first: about three
  // quarters of the Base64 text.
  QX_ASSIGN(auto backup_info, files::status(backup_file));
  if (!backup_info) return AppError::io(backup_file.string() + ": not found");
  const std::uint64_t backup_size = backup_info->size;
  QX_TRY(require_space(data_dir, backup_size / 4 * 3));

  QX_ASSIGN(OpenedBackup opened, open_backup(backup_file, current_key, credential, data_dir));
  QX_ASSIGN(CheckedArchive checked, check_backup_archive_layout(opened.archive, opened.envelope_version));

  const bool same_vault = current_key != nullptr && *current_key == opened.data_key;
  std::optional<SecurityFile> header;
  PasswordSource source = PasswordSource::CurrentPassword;
  switch (credential.kind) {
    case Kind::VaultKey:
      break;
    case Kind::Password:
      if (!same_vault) {
        header = opened.security;
        source = PasswordSource::BackupPassword;
      }
      break;
    case Kind::RecoveryKey: {
      SecurityFile base = opened.security;
      if (same_vault) {
        QX_ASSIGN(base, read_security_file(data_dir / kSecurityFileName));
      }
      QX_ASSIGN(header, reseal_for_new_password(std::move(base), *new_password, opened.data_key));
      source = PasswordSource::NewPassword;
      break;
    }
  }

  const fs::path staging = data_dir / (std::string(kStagingPrefix) + new_uuid_v4());
  QX_TRY(files::make_dirs(staging));
  // From here every way out drops `staged`, which discards the folder.
  auto staged = std::make_unique<StagedRestore>(staging);
  staged->password_source = source;
  staged->created_at = checked.manifest.created_at;
  staged->document_count = checked.manifest.managed_document_count;
  QX_TRY(files::make_dirs(staging / kAttachmentsFolderName));

  QX_ASSIGN(db::Connection conn, extract_payload(opened.archive, checked, staging, data_dir, opened.data_key));
  // The plaintext archive is not needed any more.
  opened = OpenedBackup{};
  QX_TRY(prove_staged_store(std::move(conn), staging, static_cast<std::int64_t>(backup_size)));
  if (header) {
    QX_ASSIGN(std::string text, serialize_security_file(*header));
    QX_TRY(files::write_file(staging / kStagedSecurity, text, files::Create::New));
    staged->adopts_security = true;
  }
  // One flush for everything staged, before success is reported.
  QX_TRY(files::sync_file_system(staging));
  return staged;
}

void remove_restore_temporaries(const fs::path& database, const fs::path& attachments) {
  remove_tree_quietly(restore_temporary(attachments));
  remove_tree_quietly(restore_temporary(database));
  remove_tree_quietly(database.parent_path() / kRestoreSecurityTemporary);
}

Status commit_restore(const fs::path& database, const fs::path& attachments, std::unique_ptr<StagedRestore> staged,
                      const DataKey* live_key) {
  const fs::path data_dir = database.parent_path();
  if (data_dir.empty() || staged == nullptr) return AppError(ErrorKind::Operation, "no data folder");
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  remove_restore_temporaries(database, attachments);
  // A hot journal of the live database settles while the key is at hand;
  // otherwise the journal's moves take such side files into the snapshot.
  if (live_key != nullptr && files::is_regular_file(database)) {
    auto live = db::open_vault_database(database, *live_key);
    if (live.ok()) live->close();
  }
  const fs::path& staging = staged->staging_dir;
  Status s = files::rename(staging / kStagedDatabase, restore_temporary(database));
  if (s.ok()) s = files::rename(staging / kAttachmentsFolderName, restore_temporary(attachments));
  if (s.ok() && staged->adopts_security)
    s = files::rename(staging / kStagedSecurity, data_dir / kRestoreSecurityTemporary);
  if (s.ok()) s = snapshot_and_commit_restore(database, attachments, staged->adopts_security);
  if (!s.ok() && !is_vault_operation_pending(data_dir)) remove_restore_temporaries(database, attachments);
  return s;
}

Status check_restore_allowed(const App& app) {
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  QX_ASSIGN(VaultPaths paths, resolve_vault_paths(app));
  if (files::is_regular_file(paths.security) && files::is_regular_file(paths.database)) {
    QX_ASSIGN(auto info, files::status(paths.database));
    if (!info) return AppError::io(paths.database.string() + ": vanished");
    if (info->size != 0) QX_TRY(app.state->require_unlocked());
  }
  return {};
}

Result<fs::path> pick_backup_source(const App& app) {
  FileDialogOptions options;
  options.filters.push_back({kBackupFilterName, {"*.qxvbackup"}});
  return single_chosen_path(app.shell->open_file_dialog(options, false));
}

void sweep_leftovers(const fs::path& data_dir) {
  const std::string db_stem = fs::path(kDatabaseFileName).stem().string();
  if (auto names = files::list_dir(data_dir); names.ok()) {
    for (const auto& name : *names) {
      if (is_uuid_name(name, kStagingPrefix, "") || is_uuid_name(name, files::kDiscardedPrefix, "") ||
          is_uuid_name(name, ".backup-", ".open") || is_uuid_name(name, db_stem + ".backup-", ".tmp"))
        remove_tree_quietly(data_dir / name);
    }
  }
  // Restore temporaries hold the staged documents in the clear too; while a
  // journal is pending they are its own and wait for its replay.
  if (!is_vault_operation_pending(data_dir))
    remove_restore_temporaries(data_dir / kDatabaseFileName, data_dir / kAttachmentsFolderName);
  const fs::path backups = data_dir / kBackupsFolderName;
  if (auto names = files::list_dir(backups); names.ok()) {
    for (const auto& name : *names)
      if (is_uuid_name(name, ".", ".creating")) remove_tree_quietly(backups / name);
  }
}

}  // namespace tavrilo::backup
