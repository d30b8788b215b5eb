#include "backup/restore.h"

#include <zip.h>

#include <future>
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

namespace tavrilo::backup {

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr const char* kStagedDatabase = "database.sqlite";
constexpr const char* kStagedSecurity = "security.json";
// Room left beside what a restore writes: SQLite's journal while the staged
// copy is migrated, the folders' own blocks.
constexpr std::uint64_t kSpaceMargin = 64ull << 20;

struct ZipCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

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
// (integrity and foreign keys). It needs nothing of the documents, so it runs
// on a thread of its own while they are extracted.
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

// What the extraction leaves: the hash of every document by its file name,
// and the staged database's proof, started beside the extraction as soon as
// the database entry is whole. The caller waits for the proof on every way
// out, before the staging folder can be discarded.
struct ExtractedPayload {
  std::map<std::string, std::string> document_hashes;
  std::optional<std::future<Result<db::Connection>>> schema_proof;
};

// The payload of the archive streamed into the staging folder, each entry hashed
// on the way and held to its declared size.

Status extract_payload(const fs::path& archive, const CheckedArchive& checked, const fs::path& staging,
                       const fs::path& data_dir, const DataKey& key, ExtractedPayload& payload) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY, &error));
  if (!za) return AppError(ErrorKind::Zip, "the decrypted archive cannot be reopened");
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0) return AppError(ErrorKind::Zip, "the archive's entries cannot be counted");

  struct Entry {
    zip_uint64_t index;
    std::string name;
    std::uint64_t size;
    fs::path target;
  };
  std::vector<Entry> entries;
  std::uint64_t declared = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return AppError(ErrorKind::Zip, "an entry cannot be read");
    const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
    if (raw == nullptr) return ErrorKind::BackupInvalid;
    std::string name = raw;
    fs::path target;
    if (name == kStagedDatabase) {
      target = staging / kStagedDatabase;
    } else if (name.starts_with("attachments/")) {
      const std::string file = name.substr(12);
      if (file.empty() || file.find('/') != std::string::npos || !is_safe_file_name(file))
        return ErrorKind::BackupInvalid;
      target = staging / kAttachmentsFolderName / file;
    } else {
      continue;
    }
    if (!checked.checksums.contains(name)) return ErrorKind::BackupInvalid;
    declared += st.size;
    entries.push_back({i, std::move(name), st.size, std::move(target)});
  }
  // Nothing is extracted that the disk cannot hold whole.
  QX_TRY(require_space(data_dir, declared));

  std::string buffer(kChunk, '\0');
  for (const Entry& e : entries) {
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(za.get(), e.index, 0));
    if (!in) return AppError(ErrorKind::Zip, e.name + ": " + zip_strerror(za.get()));
    QX_ASSIGN(files::OutFile out, files::OutFile::create(e.target, files::Create::Truncate));
    Sha256 sha;
    std::uint64_t done = 0;
    for (;;) {
      // One byte beyond the declared size is enough to see an entry that lies about it.
      const auto want = static_cast<zip_uint64_t>(std::min<std::uint64_t>(buffer.size(), e.size - done + 1));
      const zip_int64_t n = zip_fread(in.get(), buffer.data(), want);
      if (n < 0) return ErrorKind::BackupInvalid;  // libzip's CRC or size check failed
      if (n == 0) break;
      done += static_cast<std::uint64_t>(n);
      if (done > e.size) return ErrorKind::BackupInvalid;
      const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
      sha.update(piece);
      QX_TRY(out.write(piece));
    }
    if (done != e.size) return ErrorKind::BackupInvalid;
    QX_TRY(out.close());
    std::string hex = sha.hex();
    if (hex != checked.checksums.at(e.name)) return ErrorKind::BackupInvalid;
    if (e.name == kStagedDatabase) {
      // Only SQLite touches the file from here; the documents keep streaming.
      // Without a thread to spare the proof runs when it is waited for.
      auto prove = [target = e.target, key, schema = checked.manifest.schema_version] {
        return prove_staged_schema(target, key, schema);
      };
      try {
        payload.schema_proof = std::async(std::launch::async, prove);
      } catch (const std::system_error&) {
        payload.schema_proof = std::async(std::launch::deferred, prove);
      }
    } else {
      payload.document_hashes.emplace(e.name.substr(12), std::move(hex));
    }
  }
  if (!payload.schema_proof) return ErrorKind::BackupInvalid;
  return {};
}

// The extracted store against the proved database's rows: names, sizes, and
// the hashes taken while the files were written; then the run that made the
// backup settled.
Status prove_staged_store(db::Connection conn, const fs::path& staging,
                          const std::map<std::string, std::string>& document_hashes, std::int64_t backup_size) {
  QX_ASSIGN(auto rows, select_attachment_check_rows(conn));
  QX_ASSIGN(StoreLayout layout, check_store_layout(rows, staging / kAttachmentsFolderName));
  for (const auto& row : layout.files) {
    auto it = document_hashes.find(row.relative_path);
    if (it == document_hashes.end() || it->second != row.sha256) return ErrorKind::BackupInvalid;
  }
  QX_TRY(settle_restored_backup_run(conn, backup_size));
  conn.close();
  return {};
}

}  // namespace

std::string_view password_source_text(PasswordSource source) {
  switch (source) {
    case PasswordSource::CurrentPassword:
      return "currentPassword";
    case PasswordSource::BackupPassword:
      return "backupPassword";
    case PasswordSource::NewPassword:
      return "newPassword";
  }
  return "currentPassword";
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

  ExtractedPayload payload;
  Status extracted = extract_payload(opened.archive, checked, staging, data_dir, opened.data_key, payload);
  // Whatever the extraction's outcome, the proof beside it ends first.
  std::optional<Result<db::Connection>> schema;
  if (payload.schema_proof) schema.emplace(payload.schema_proof->get());
  QX_TRY(extracted);
  // The plaintext archive is not needed any more.
  opened = OpenedBackup{};
  if (!schema->ok()) return schema->error();
  QX_TRY(prove_staged_store(std::move(*schema).value(), staging, payload.document_hashes,
                            static_cast<std::int64_t>(backup_size)));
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
  const DialogAnswer answer = app.shell->open_file_dialog(options, false);
  if (answer.kind == DialogAnswer::Kind::Cancelled) return ErrorKind::Cancelled;
  if (answer.kind != DialogAnswer::Kind::Chosen || answer.paths.size() != 1) return ErrorKind::Operation;
  return answer.paths[0];
}

namespace {

bool is_uuid_text(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "<prefix><uuid><suffix>" exactly.
bool matches(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() != prefix.size() + 36 + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  return is_uuid_text(name.substr(prefix.size(), 36));
}

}  // namespace

void sweep_leftovers(const fs::path& data_dir) {
  const std::string db_stem = fs::path(kDatabaseFileName).stem().string();
  if (auto names = files::list_dir(data_dir); names.ok()) {
    for (const auto& name : *names) {
      if (matches(name, kStagingPrefix, "") || matches(name, files::kDiscardedPrefix, "") ||
          matches(name, ".backup-", ".open") || matches(name, db_stem + ".backup-", ".tmp"))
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
      if (matches(name, ".", ".creating")) remove_tree_quietly(backups / name);
  }
}

}  // namespace tavrilo::backup
