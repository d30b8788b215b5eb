// The one shared state object of the back end: the operation gate, the session
// with its generation counter, the pending tokens handed to the page in place of
// paths and previews, the two file locks, and the slot of the vault connection
// kept for the session.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/guarded.h"
#include "base/result.h"
#include "base/secret.h"
#include "state/kept_connection.h"

namespace tavrilo {

namespace fs = std::filesystem;

// The deletion preview kept until it is committed, replaced or the session ends.
// The deletion service derives its own record from this.
struct PendingDeletion {
  virtual ~PendingDeletion() = default;
};

// What a restore preparation made. It owns a staging folder, removed with
// everything in it whenever the prepared restore is discarded.
struct PreparedRestoreData {
  fs::path staging_dir;
  PreparedRestoreData() = default;
  explicit PreparedRestoreData(fs::path staging) : staging_dir(std::move(staging)) {}
  PreparedRestoreData(const PreparedRestoreData&) = delete;
  PreparedRestoreData& operator=(const PreparedRestoreData&) = delete;
  virtual ~PreparedRestoreData();
};

struct PendingExport {
  std::string token;
  std::uint64_t generation = 0;
  fs::path folder;
};

struct SelectedBackupFile {
  std::string token;
  fs::path path;
};

struct PreparedRestore {
  std::string token;
  std::unique_ptr<PreparedRestoreData> data;
};

struct RestoreSlots {
  std::optional<SelectedBackupFile> selected;
  std::optional<PreparedRestore> prepared;
  std::uint64_t epoch = 0;
};

// Holds the operation gate until destroyed or released.
class [[nodiscard]] OperationGuard {
 public:
  OperationGuard() = default;
  explicit OperationGuard(std::unique_lock<std::mutex> lock) : lock_(std::move(lock)) {}
  OperationGuard(OperationGuard&&) noexcept = default;
  OperationGuard& operator=(OperationGuard&&) noexcept = default;
  void release() {
    if (lock_.owns_lock()) lock_.unlock();
  }
  bool held() const { return lock_.owns_lock(); }

 private:
  std::unique_lock<std::mutex> lock_;
};

class AppState {
 public:
  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Fields, in their declared order. Each slot has its own lock; lock order
  // wherever several are held: gate, vault_files_lock, then one short-lived lock
  // at a time (pending_export before session before attachment_sources).
  Guarded<std::shared_ptr<PendingDeletion>> pending_deletion;
  Guarded<std::optional<DataKey>> session;
  Guarded<std::unordered_map<std::string, fs::path>> attachment_sources;
  Guarded<RestoreSlots> restore;
  Guarded<std::optional<PendingExport>> pending_export;
  std::atomic<std::uint64_t> generation{0};
  std::mutex operation_lock;
  std::mutex files_lock;
  std::mutex vault_files_lock;
  std::atomic<bool> quitting{false};
  // Emptied by every lock (lock_vault); see kept_connection.h.
  KeptConnectionSlot kept_connection;

  // Gate and locks.
  Result<OperationGuard> begin_operation();
  Result<std::unique_lock<std::mutex>> lock_files();
  Result<std::unique_lock<std::mutex>> lock_vault_files();

  // Session.
  Result<DataKey> require_unlocked();
  bool is_unlocked();
  void advance_generation();
  std::uint64_t current_generation() const { return generation.load(); }

  // Attachment sources.
  Result<std::string> remember_attachment_source(fs::path path);
  Result<fs::path> take_attachment_source(const std::string& token);
  Status clear_attachment_sources();

  // Export.
  Result<std::string> remember_export(std::uint64_t captured_generation, fs::path folder);
  Result<fs::path> lookup_export_folder(const std::string& token);

  // Restore.
  Result<std::uint64_t> begin_restore_selection();
  Result<std::string> remember_selected_backup(std::uint64_t captured_epoch, fs::path path);
  Result<fs::path> lookup_selected_backup(const std::string& token);
  Status remember_prepared_restore(const std::string& selection_token, std::uint64_t captured_generation,
                                   std::string new_token, std::unique_ptr<PreparedRestoreData> prepared);
  Result<PreparedRestore> take_prepared_restore(const std::string& token);
  Status clear_restore();

  // Deletion preview.
  Status set_pending_deletion(std::shared_ptr<PendingDeletion> preview);
  Result<std::shared_ptr<PendingDeletion>> pending_deletion_snapshot();
  Status clear_pending_deletion();
};

// Three flags read by the tray, the close handling and settings_tray_available.
struct TrayState {
  std::atomic<bool> available{false};
  std::atomic<bool> hide_to_tray{false};
  std::atomic<bool> english{false};
};

}  // namespace tavrilo
