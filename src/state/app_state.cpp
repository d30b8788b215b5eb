#include "state/app_state.h"

#include "base/file_system.h"

namespace tavrilo {

PreparedRestoreData::~PreparedRestoreData() {
  // A staging folder may hold gigabytes: it leaves its name at once (the slots'
  // lock may be held, the tray's Lock may be waiting) and is removed behind.
  files::discard_tree(staging_dir);
}

Result<OperationGuard> AppState::begin_operation() {
  std::unique_lock<std::mutex> lock(operation_lock, std::try_to_lock);
  if (!lock.owns_lock()) return ErrorKind::OperationBusy;
  if (quitting.load()) return ErrorKind::OperationBusy;  // the lock is released with `lock`
  return OperationGuard(std::move(lock));
}

Result<std::unique_lock<std::mutex>> AppState::lock_files() { return std::unique_lock<std::mutex>(files_lock); }

Result<std::unique_lock<std::mutex>> AppState::lock_vault_files() {
  return std::unique_lock<std::mutex>(vault_files_lock);
}

Result<DataKey> AppState::require_unlocked() {
  auto s = session.lock();
  if (!s || !s->operator*().has_value()) return ErrorKind::Locked;
  return DataKey(**(*s));
}

bool AppState::is_unlocked() {
  auto s = session.lock();
  return s && (*s)->has_value();
}

void AppState::advance_generation() {
  generation.fetch_add(1);
  if (auto e = pending_export.lock()) (*e)->reset();
}

Result<std::string> AppState::remember_attachment_source(fs::path path) {
  // session before attachment_sources
  auto s = session.lock();
  if (!s || !(*s)->has_value()) return ErrorKind::Locked;
  auto sources = attachment_sources.lock();
  if (!sources) return ErrorKind::Operation;
  std::string token = new_uuid_v4();
  (**sources)[token] = std::move(path);
  return token;
}

Result<fs::path> AppState::take_attachment_source(const std::string& token) {
  auto s = session.lock();
  if (!s || !(*s)->has_value()) return ErrorKind::Locked;
  auto sources = attachment_sources.lock();
  if (!sources) return ErrorKind::Operation;
  auto it = (*sources)->find(token);
  if (it == (*sources)->end()) return ErrorKind::AttachmentSourceMissing;
  fs::path path = std::move(it->second);
  (*sources)->erase(it);
  return path;
}

Status AppState::clear_attachment_sources() {
  auto sources = attachment_sources.lock();
  if (!sources) return ErrorKind::Operation;
  (*sources)->clear();
  return {};
}

Result<std::string> AppState::remember_export(std::uint64_t captured_generation, fs::path folder) {
  auto e = pending_export.lock();
  if (!e) return ErrorKind::Operation;
  if (captured_generation != generation.load()) return ErrorKind::Locked;
  {
    auto s = session.lock();
    if (!s || !(*s)->has_value()) return ErrorKind::Locked;
  }
  std::string token = new_uuid_v4();
  **e = PendingExport{token, captured_generation, std::move(folder)};
  return token;
}

Result<fs::path> AppState::lookup_export_folder(const std::string& token) {
  auto e = pending_export.lock();
  if (!e) return ErrorKind::Operation;
  {
    auto s = session.lock();
    if (!s || !(*s)->has_value()) return ErrorKind::Locked;
  }
  const auto& slot = **e;
  if (!slot.has_value() || slot->token != token) return ErrorKind::Validation;
  if (slot->generation != generation.load()) return ErrorKind::Locked;
  return slot->folder;
}

Result<std::uint64_t> AppState::begin_restore_selection() {
  auto r = restore.lock();
  if (!r) return ErrorKind::Operation;
  (*r)->epoch += 1;
  (*r)->selected.reset();
  (*r)->prepared.reset();
  return (*r)->epoch;
}

Result<std::string> AppState::remember_selected_backup(std::uint64_t captured_epoch, fs::path path) {
  auto r = restore.lock();
  if (!r) return ErrorKind::Operation;
  if ((*r)->epoch != captured_epoch) return ErrorKind::Cancelled;
  std::string token = new_uuid_v4();
  (*r)->selected = SelectedBackupFile{token, std::move(path)};
  return token;
}

Result<fs::path> AppState::lookup_selected_backup(const std::string& token) {
  auto r = restore.lock();
  if (!r) return ErrorKind::Operation;
  if (!(*r)->selected || (*r)->selected->token != token) return ErrorKind::Validation;
  return (*r)->selected->path;
}

Status AppState::remember_prepared_restore(const std::string& selection_token, std::uint64_t captured_generation,
                                           std::string new_token, std::unique_ptr<PreparedRestoreData> prepared) {
  // `prepared` is discarded (its staging folder removed) on every failure path.
  auto r = restore.lock();
  if (!r) return ErrorKind::Operation;
  if (captured_generation != generation.load()) return ErrorKind::Locked;
  if (!(*r)->selected || (*r)->selected->token != selection_token) return ErrorKind::Validation;
  (*r)->prepared = PreparedRestore{std::move(new_token), std::move(prepared)};
  return {};
}

Result<PreparedRestore> AppState::take_prepared_restore(const std::string& token) {
  auto r = restore.lock();
  if (!r) return ErrorKind::Operation;
  if (!(*r)->prepared || (*r)->prepared->token != token) return ErrorKind::Validation;
  PreparedRestore out = std::move(*(*r)->prepared);
  (*r)->prepared.reset();
  return out;
}

Status AppState::clear_restore() {
  auto r = restore.lock();
  if (!r) return ErrorKind::Operation;
  (*r)->epoch += 1;
  (*r)->prepared.reset();
  (*r)->selected.reset();
  return {};
}

Status AppState::set_pending_deletion(std::shared_ptr<PendingDeletion> preview) {
  auto d = pending_deletion.lock();
  if (!d) return ErrorKind::Operation;
  **d = std::move(preview);
  return {};
}

Result<std::shared_ptr<PendingDeletion>> AppState::pending_deletion_snapshot() {
  auto d = pending_deletion.lock();
  if (!d) return ErrorKind::Operation;
  return **d;
}

Status AppState::clear_pending_deletion() {
  auto d = pending_deletion.lock();
  if (!d) return ErrorKind::Operation;
  (*d)->reset();
  return {};
}

}  // namespace tavrilo
