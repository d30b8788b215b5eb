#include "backup/writer.h"

#include <sqlite3.h>

#include <thread>

#include "base/file_system.h"
#include "backup/archive_writer.h"
#include "backup/reader.h"
#include "backup/store_check.h"
#include "db/database.h"
#include "logging/logging.h"
#include "repositories/document_repository.h"
#include "services/vault/crypto.h"

namespace tavrilo::backup {

namespace {

constexpr std::size_t kSealChunk = 3 << 20;  // a multiple of 3 and of 64: Base64 and ChaCha20 stay aligned
constexpr int kCopyPagesPerStep = 16384;
constexpr std::string_view kBackupTarget = "tavrilo_lib::backup";

AppError refused(const AppError& error) {
  logging::log_error(kBackupTarget, "backup refused", {{"error_code", error.code()}, {"reason", error.display()}});
  return error;
}

// Removes a file when it goes out of scope unless kept.
struct TempFile {
  fs::path path;
  ~TempFile() {
    if (!path.empty()) (void)files::remove_file(path);
  }
};

}  // namespace

Status copy_database_online(db::Connection& from, db::Connection& to, std::chrono::milliseconds busy_limit) {
  // The waits are ours, bounded below; SQLite's own busy handler would wait again on every step.
  sqlite3_busy_timeout(from.handle(), 0);
  sqlite3_backup* copy = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (copy == nullptr) return to.last_error();
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    const int rc = sqlite3_backup_step(copy, kCopyPagesPerStep);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK) continue;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (std::chrono::steady_clock::now() - started >= busy_limit) {
        sqlite3_backup_finish(copy);
        return refused(AppError(ErrorKind::Operation, "the database stayed busy or locked during the online copy"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    sqlite3_backup_finish(copy);
    return map_sqlite_error(rc, sqlite3_errstr(rc));
  }
  const int rc = sqlite3_backup_finish(copy);
  if (rc != SQLITE_OK) return to.last_error();
  return {};
}

namespace {

// The checksums object's length is fixed before any digest is known: every
// digest is 64 characters.
std::string checksums_template(const std::vector<std::string>& names) {
  BackupChecksums placeholder;
  for (const auto& n : names) placeholder[n] = std::string(64, '0');
  return serialize_backup_checksums(placeholder);
}

// Opens the written file with the current key, checks its archive, and only
// then links it to its final name and drops the temporary name.
Status write_verified_backup(const fs::path& temporary, const DataKey& key, const fs::path& final_path,
                             const fs::path& work_dir) {
  {
    BackupCredential vault_key;
    QX_ASSIGN(OpenedBackup opened, open_backup(temporary, &key, vault_key, work_dir));
    QX_TRY(validate_backup_archive(opened.archive, opened.envelope_version));
  }
  QX_TRY(files::link_file(temporary, final_path));
  QX_TRY(files::remove_file(temporary));
  return files::sync_dir(final_path.parent_path());
}

}  // namespace

bool is_valid_stamp(std::string_view stamp) {
  if (stamp.size() != 19) return false;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool dash = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
    if (dash ? stamp[i] != '-' : !(stamp[i] >= '0' && stamp[i] <= '9')) return false;
  }
  return true;
}

Status seal_archive_file(const fs::path& archive, const DataKey& data_key, const SecurityFile& header,
                         const fs::path& out, const std::optional<std::array<std::uint8_t, kNonceSize>>& nonce) {
  std::array<std::uint8_t, kNonceSize> n{};
  if (nonce) {
    n = *nonce;
  } else {
    auto drawn = random_bytes(kNonceSize);
    std::copy(drawn.begin(), drawn.end(), n.begin());
  }
  BackupEnvelope envelope;
  envelope.security = header;
  envelope.nonce = base64_encode(n);
  DataKey key = backup_key(data_key);
  AeadStream aead(key, n, backup_header_aad(kFormatVersion, header, envelope.nonce));

  QX_ASSIGN(files::InFile in, files::InFile::open(archive));
  QX_ASSIGN(files::OutFile file, files::OutFile::create(out, files::Create::New));
  QX_TRY(file.write(envelope_prefix(envelope)));
  Base64Encoder b64;
  std::string chunk(kSealChunk, '\0');
  std::string text;
  for (;;) {
    // Fill the chunk whole so each piece stays a multiple of 3 and 64 bytes.
    std::size_t filled = 0;
    while (filled < chunk.size()) {
      QX_ASSIGN(std::size_t got, in.read(chunk.data() + filled, chunk.size() - filled));
      if (got == 0) break;
      filled += got;
    }
    if (filled == 0) break;
    aead.encrypt(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(chunk.data()), filled));
    text.clear();
    b64.update(std::string_view(chunk.data(), filled), text);
    QX_TRY(file.write(text));
    if (filled < chunk.size()) break;
  }
  auto tag = aead.tag();
  text.clear();
  b64.update(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()), text);
  b64.finish(text);
  text += kEnvelopeSuffix;
  QX_TRY(file.write(text));
  QX_TRY(file.sync());
  return file.close();
}

Result<fs::path> create_backup(const CreateBackupInput& input) {
  if (!is_valid_stamp(input.stamp)) return ErrorKind::Validation;
  QX_TRY(files::make_dirs(input.backups_dir));
  const fs::path data_dir = input.database.parent_path();

  // 1. The database, copied online into a keyed temporary beside it.
  TempFile db_copy{files::with_extension(input.database, "backup-" + new_uuid_v4() + ".tmp")};
  std::int64_t schema_version = 0;
  std::vector<AttachmentCheckRow> rows;
  {
    QX_ASSIGN(db::Connection live, db::open_vault_database(input.database, input.data_key));
    QX_ASSIGN(db::Connection copy, db::create_vault_database(db_copy.path, input.data_key));
    QX_TRY(copy_database_online(live, copy, input.busy_limit));
    copy.close();
    // 2. What the store must hold, and the schema the copy records.
    QX_ASSIGN(rows, select_attachment_check_rows(live));
    schema_version = db::read_schema_version(live);
  }
  QX_ASSIGN(StoreLayout layout, check_store_layout(rows, input.attachments_dir));
  QX_ASSIGN(auto copy_info, files::status(db_copy.path));
  if (!copy_info) return AppError::io(db_copy.path.string() + ": the database copy is gone");

  // 3. The archive, in a private temporary of the data folder.
  TempFile archive{data_dir / (".backup-" + new_uuid_v4() + ".zip")};
  ArchiveWriter zip(archive.path);
  EntryDigest db_digest;
  zip.add_file("database.sqlite", db_copy.path, copy_info->size, &db_digest);
  std::vector<EntryDigest> digests(layout.files.size());
  std::vector<std::string> payload_names{"database.sqlite"};
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    const auto& row = layout.files[i];
    std::string name = "attachments/" + row.relative_path;
    zip.add_file(name, input.attachments_dir / row.relative_path, static_cast<std::uint64_t>(row.file_size_bytes),
                 &digests[i]);
    payload_names.push_back(std::move(name));
  }
  BackupManifest manifest;
  manifest.schema_version = schema_version;
  manifest.created_at = db::format_timestamp_now();
  manifest.managed_document_count = layout.files.size();
  zip.add_bytes("manifest.json", serialize_backup_manifest(manifest));
  // Generated when libzip reaches it, after every payload entry was read and hashed.
  const std::string shape = checksums_template(payload_names);
  zip.add_generated("checksums.json", shape.size(), [&] {
    BackupChecksums sums;
    sums["database.sqlite"] = db_digest.sha256;
    for (std::size_t i = 0; i < layout.files.size(); ++i) sums[payload_names[i + 1]] = digests[i].sha256;
    return serialize_backup_checksums(sums);
  });
  QX_TRY(zip.close());
  // A document changed since the check (saved in place by the program that
  // opened it) would give a backup that restore refuses.
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    const auto& row = layout.files[i];
    if (digests[i].grew || digests[i].size != static_cast<std::uint64_t>(row.file_size_bytes) ||
        digests[i].sha256 != row.sha256)
      return ErrorKind::BackupInvalid;
  }
  (void)files::remove_file(db_copy.path);
  db_copy.path.clear();

  // 4. Sealed, written under a temporary name, verified, then named.
  const fs::path final_path = input.backups_dir / ("qaderly-" + input.stamp + "-" + new_uuid_v4() + ".qxvbackup");
  TempFile creating{input.backups_dir / ("." + new_uuid_v4() + ".creating")};
  QX_TRY(seal_archive_file(archive.path, input.data_key, input.header, creating.path));
  (void)files::remove_file(archive.path);
  archive.path.clear();
  Status written = write_verified_backup(creating.path, input.data_key, final_path, data_dir);
  if (!written.ok()) {
    if (files::link_status(final_path).ok() && files::link_status(final_path).value())
      (void)files::remove_file(final_path);
    return written.error();
  }
  creating.path.clear();
  return final_path;
}

}  // namespace tavrilo::backup
