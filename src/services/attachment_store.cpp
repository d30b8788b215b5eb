#include "services/attachment_store.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/file_name.h"
#include "base/file_system.h"
#include "base/sha256.h"
#include "config/data_dir.h"
#include "db/database.h"
#include "logging/logging.h"
#include "state/app_state.h"
#include "services/vault/journal.h"

namespace tavrilo {

namespace {

constexpr std::string_view kStoreLogTarget = "tavrilo_lib::attachments";
constexpr std::string_view kStagingSuffix = ".partial";
constexpr std::string_view kRemovalExtension = "deleting";
constexpr std::size_t kIdLength = 36;
// One file-name component on the file systems the store lives on.
constexpr std::size_t kNameMax = 255;
// The staging name is the stored name with a leading dot and ".partial".
constexpr std::size_t kStoredNameMax = kNameMax - 1 - kStagingSuffix.size();
// Large enough for the disk to stream, small enough to stay out of the way of
// the 64 MiB the application may use while adding a document of any size.
constexpr std::size_t kCopyBuffer = 1 << 20;

// "<id>" or "<id>.<extension>" as stored_name_for makes it; the id, or nullopt.
std::optional<std::string> stored_name_id(std::string_view name) {
  if (name.size() < kIdLength) return std::nullopt;
  const std::string_view id = name.substr(0, kIdLength);
  if (!is_uuid_text(id)) return std::nullopt;
  if (name.size() == kIdLength) return std::string(id);
  if (name[kIdLength] != '.' || name.size() == kIdLength + 1) return std::nullopt;
  const std::string_view ext = name.substr(kIdLength + 1);
  if (ext.find('.') != std::string_view::npos) return std::nullopt;
  return std::string(id);
}

// A clean-up step: a file that is not there is fine, and a failure leaves a
// leftover that the unlock-time sweep recognises by its name.
void drop_file(const fs::path& path) { (void)files::remove_file(path); }

Status stream_copy(const fs::path& source, const fs::path& staging, std::vector<char>& buffer) {
  // The picked file may have been swapped for a FIFO or a device since it was picked.
  QX_ASSIGN(files::InFile in, files::InFile::open(source, ErrorKind::AttachmentSourceMissing));
  QX_ASSIGN(files::OutFile out, files::OutFile::create(staging, files::Create::Truncate));
  for (;;) {
    QX_ASSIGN(std::size_t n, in.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    QX_TRY(out.write(std::string_view(buffer.data(), n)));
  }
  // On disk before its row can commit: a power cut must not leave a row over an empty file.
  QX_TRY(out.sync());
  return out.close();
}

Result<StoredBytes> read_back(const fs::path& staging, std::vector<char>& buffer) {
  QX_ASSIGN(files::InFile in, files::InFile::open(staging));
  Sha256 sha;
  StoredBytes bytes;
  for (;;) {
    QX_ASSIGN(std::size_t n, in.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    sha.update(std::string_view(buffer.data(), n));
    bytes.size += static_cast<std::int64_t>(n);
  }
  bytes.sha256 = sha.hex();
  if (bytes.sha256.empty()) return AppError(ErrorKind::Io, "SHA-256 unavailable");
  return bytes;
}

// "2026-12-16T04:50:00Z" without the characters a folder name should not hold.
std::string folder_stamp() {
  std::string stamp = db::format_timestamp_now();
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return stamp;
}

}  // namespace

std::optional<std::string> stored_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return std::nullopt;
  std::string ext(file_name.substr(dot + 1));
  // Checked as it will be written: the id's bytes are always safe, so this
  // judges the extension, and the whole name's length.
  const std::string stored = stored_name_for(std::string(kIdLength, '0'), ext);
  if (stored.size() > kStoredNameMax || !is_safe_file_name(stored)) return std::nullopt;
  return ext;
}

std::string stored_name_for(std::string_view id, const std::optional<std::string>& extension) {
  std::string name(id);
  if (extension) name += "." + *extension;
  return name;
}

std::string staging_name_for(std::string_view stored_name) {
  return "." + std::string(stored_name) + std::string(kStagingSuffix);
}

std::string removal_name_for(std::string_view id) { return std::string(id) + "." + std::string(kRemovalExtension); }

fs::path attachment_store_folder(const fs::path& data_dir) { return data_dir / kAttachmentsFolderName; }

Result<fs::path> attachments_dir(const App& app) {
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  fs::path dir = attachment_store_folder(data_dir);
  QX_TRY(files::make_dirs(dir));
  return dir;
}

Result<fs::path> checked_store_folder(const fs::path& store_dir) {
  // A missing store still gives the joined path: nothing will be found there,
  // and nothing outside it is named. A store that cannot be looked at is the
  // failure it is, so no step goes on as if it had been checked.
  QX_ASSIGN(auto info, files::link_status(store_dir));
  if (info && info->kind == files::Kind::Symlink) return ErrorKind::Validation;
  return store_dir;
}

Result<fs::path> stored_name_in(const fs::path& checked_store_dir, std::string_view relative_path) {
  if (relative_path.empty() || relative_path == "." || relative_path == "..") return ErrorKind::Validation;
  for (const char c : relative_path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20) return ErrorKind::Validation;
  }
  return checked_store_dir / std::string(relative_path);
}

Result<fs::path> stored_copy_path(const fs::path& store_dir, std::string_view relative_path) {
  // The name first: a malformed one is refused without looking at the disk.
  QX_ASSIGN(fs::path path, stored_name_in(store_dir, relative_path));
  QX_TRY(checked_store_folder(store_dir));
  return path;
}

Result<StoredBytes> copy_into_store(const fs::path& source, const fs::path& staging) {
  std::vector<char> buffer(kCopyBuffer);
  Status copied = stream_copy(source, staging, buffer);
  Result<StoredBytes> bytes = copied.ok() ? read_back(staging, buffer) : Result<StoredBytes>(copied.error());
  if (!bytes.ok()) {
    drop_file(staging);
    const AppError& e = bytes.error();
    return e.is(ErrorKind::Io) || e.is(ErrorKind::AttachmentSourceMissing) ? e : AppError::io(e.display());
  }
  return bytes;
}

Status commit_attachment(db::Connection& conn, const fs::path& staging, const fs::path& final_path,
                         const AttachmentRecord& record) {
  auto attempt = [&]() -> Status {
    QX_ASSIGN(db::Transaction tx, conn.begin_transaction());
    QX_TRY(insert_attachment(conn, record));
    // Read-only once stored: a program that opens the copy saves its changes
    // elsewhere instead of changing bytes that the row's digest describes.
    QX_TRY(files::set_mode(staging, 0400));
    QX_TRY(files::rename_no_replace(staging, final_path));
    QX_TRY(files::sync_dir(final_path.parent_path()));
    return tx.commit();
  };
  Status status = attempt();
  if (!status.ok()) {
    drop_file(staging);
    drop_file(final_path);
  }
  return status;
}

Status remove_attachment_file_and_row(db::Connection& conn, const fs::path& store_dir, std::string_view id) {
  QX_ASSIGN(AttachmentRecord row, get_attachment(conn, id));
  QX_ASSIGN(const fs::path stored, stored_copy_path(store_dir, row.relative_path));
  const fs::path removal = store_dir / removal_name_for(row.id);
  // A copy that cannot even be looked at stops the removal: deleting the row
  // then would leave the file behind, named by nothing.
  QX_ASSIGN(auto copy, files::link_status(stored));
  if (copy && stored != removal) QX_TRY(files::rename(stored, removal));
  Status deleted = delete_attachment_row(conn, id);
  if (deleted.ok()) {
    QX_ASSIGN(auto left, files::link_status(removal));
    if (left) QX_TRY(files::remove_file(removal));
    return {};
  }
  if (copy && stored != removal) QX_TRY(files::rename(removal, stored));
  return deleted;
}

Result<StoreSweep> sweep_attachment_store(db::Connection& conn, const fs::path& data_dir) {
  StoreSweep sweep;
  const fs::path store = attachment_store_folder(data_dir);
  QX_ASSIGN(auto store_info, files::link_status(store));
  if (!store_info || store_info->kind != files::Kind::Directory) return sweep;
  QX_ASSIGN(auto rows, select_attachment_names(conn));
  std::unordered_set<std::string> row_names;
  std::unordered_map<std::string, std::string> stored_of_id;
  for (const auto& row : rows) {
    row_names.insert(row.relative_path);
    stored_of_id.emplace(row.id, row.relative_path);
  }
  QX_ASSIGN(std::vector<std::string> names, files::list_dir(store));
  std::sort(names.begin(), names.end());
  std::optional<fs::path> emergency;
  for (const auto& name : names) {
    if (row_names.contains(name)) continue;  // a live stored copy (one may even end in ".deleting")
    QX_ASSIGN(auto info, files::link_status(store / name));
    if (!info || info->kind != files::Kind::File) continue;
    const std::string_view n = name;
    if (n.size() > 1 + kStagingSuffix.size() && n.front() == '.' && n.ends_with(kStagingSuffix) &&
        stored_name_id(n.substr(1, n.size() - 1 - kStagingSuffix.size()))) {
      QX_TRY(files::remove_file(store / name));
      ++sweep.removed;
      continue;
    }
    auto id = stored_name_id(n);
    if (id && name == removal_name_for(*id)) {
      auto owner = stored_of_id.find(*id);
      if (owner == stored_of_id.end()) {
        QX_TRY(files::remove_file(store / name));
        ++sweep.removed;
        continue;
      }
      // Interrupted between the rename and the delete: the row still names its copy.
      QX_ASSIGN(auto stored_copy, files::link_status(store / owner->second));
      if (!stored_copy) {
        QX_TRY(files::rename_no_replace(store / name, store / owner->second));
        ++sweep.restored;
        continue;
      }
    }
    // A stored copy whose row never committed, or any other file that no row
    // names (one saved into the store by hand): kept aside, never deleted, so
    // that the store holds what its table lists and backups work again.
    if (!emergency) {
      emergency = data_dir / kSnapshotsFolderName / (folder_stamp() + "-store-leftovers");
      QX_TRY(files::make_dirs(*emergency));
    }
    QX_TRY(files::rename_no_replace(store / name, *emergency / name));
    ++sweep.moved;
  }
  if (sweep.removed + sweep.restored + sweep.moved > 0) QX_TRY(files::sync_dir(store));
  if (emergency) QX_TRY(files::sync_dir(*emergency));
  return sweep;
}

void sweep_attachment_store_at_unlock(const App& app, db::Connection& conn) {
  auto run = [&]() -> Result<StoreSweep> {
    QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
    return sweep_attachment_store(conn, data_dir);
  };
  auto swept = run();
  if (!swept.ok()) {
    logging::log_warn(kStoreLogTarget, "attachment store sweep failed", {{"error_code", swept.error().code()}});
  } else if (swept->removed + swept->restored + swept->moved > 0) {
    logging::log_info(kStoreLogTarget, "attachment store leftovers swept",
                      {{"removed", swept->removed}, {"restored", swept->restored}, {"moved", swept->moved}});
  }
}

}  // namespace tavrilo
