#include "services/vault/delete_all.h"

#include "base/file_system.h"
#include "services/vault/journal.h"

namespace tavrilo {

bool is_vault_artifact(std::string_view name) {
  // Byte comparisons: a name that is not valid UTF-8 keeps its ASCII prefix when
  // converted with replacement characters, so the answer is the same.
  return name.starts_with("tavrilo.") || name.starts_with("security.") || name.starts_with(kAttachmentsFolderName) ||
         name == kOperationJournalName || name == kSnapshotsFolderName || name == kBackupsFolderName;
}

bool is_vault_delete_pending(const fs::path& data_dir) { return files::exists(data_dir / kDeleteJournalName); }

Status write_vault_delete_journal(const fs::path& data_dir) {
  if (is_vault_operation_pending(data_dir)) return ErrorKind::VaultInterrupted;
  // Written under a temporary name and linked into place, so a crash never
  // leaves a partial journal that no later walk would accept.
  const fs::path journal = data_dir / kDeleteJournalName;
  auto placed = files::create_file_whole(journal, journal_temporary(journal), kDeleteJournalText);
  return placed.placed ? Status{} : placed.status;
}

Status remove_vault_delete_journal(const fs::path& data_dir) {
  QX_TRY(files::remove_file(data_dir / kDeleteJournalName));
  (void)files::sync_dir(data_dir);
  return {};
}

RemovalCounts remove_vault_entry(const files::Folder& parent, const std::string& name, bool managed) {
  auto info = parent.entry_status(name);
  if (!info.ok()) return {0, 1};
  if (!info.value()) return {0, 0};
  // Links of every kind are removed as files and never followed.
  if (info.value()->kind != files::Kind::Directory) {
    if (parent.remove_file(name).ok()) return {0, 0};
    return managed ? RemovalCounts{1, 1} : RemovalCounts{0, 1};
  }
  // Opened without following a link: a folder swapped for a link since the
  // status above is refused here instead of walked.
  auto folder = parent.open_entry(name);
  if (!folder.ok()) return {0, 1};
  auto names = folder->names();
  if (!names.ok()) return {0, 1};
  RemovalCounts counts;
  for (const std::string& inner : names.value()) counts += remove_vault_entry(*folder, inner, managed);
  if (counts.failed_entries == 0 && !parent.remove_dir(name).ok()) counts.failed_entries = 1;
  return counts;
}

Result<RemovalCounts> delete_all_vault_artifacts(const fs::path& data_dir) {
  const fs::path journal = data_dir / kDeleteJournalName;
  if (!files::exists(journal)) return ErrorKind::Validation;
  auto text = files::read_file(journal, 4096);
  if (!text.ok()) return RemovalCounts{0, 1};
  if (text.value() != kDeleteJournalText) return ErrorKind::VaultIncomplete;
  auto folder = files::Folder::open(data_dir);
  if (!folder.ok()) return RemovalCounts{0, 1};
  auto names = folder->names();
  if (!names.ok()) return RemovalCounts{0, 1};
  RemovalCounts counts;
  for (const std::string& name : names.value()) {
    if (!is_vault_artifact(name)) continue;
    counts += remove_vault_entry(*folder, name, name.starts_with(kAttachmentsFolderName));
  }
  // A journal written by linking its temporary into place leaves that
  // temporary behind when the process died between the link and its removal:
  // it is part of the delete-all too.
  if (counts.failed_entries == 0 && !files::remove_file_if_present(journal_temporary(journal)).ok())
    counts.failed_entries = 1;
  if (counts.failed_entries == 0) {
    // The removals reach the disk before the journal that says they are due goes.
    (void)files::sync_dir(data_dir);
    if (!remove_vault_delete_journal(data_dir).ok()) counts.failed_entries = 1;
  }
  return counts;
}

Result<std::uint64_t> count_files_recursive(const fs::path& path) {
  QX_ASSIGN(auto info, files::link_status(path));
  if (!info) return AppError::io(path.string() + ": vanished while counting");
  if (info->kind != files::Kind::Directory) return std::uint64_t{1};
  QX_ASSIGN(auto names, files::list_dir(path));
  std::uint64_t n = 0;
  for (const std::string& name : names) {
    QX_ASSIGN(std::uint64_t inner, count_files_recursive(path / name));
    n += inner;
  }
  return n;
}

Result<VaultFileCounts> count_vault_files(const fs::path& data_dir) {
  QX_ASSIGN(auto names, files::list_dir(data_dir));
  VaultFileCounts counts;
  for (const std::string& name : names) {
    if (!is_vault_artifact(name)) continue;
    QX_ASSIGN(std::uint64_t inner, count_files_recursive(data_dir / name));
    counts.vault_files += inner;
    if (name == kAttachmentsFolderName) counts.store_files = inner;
  }
  return counts;
}

Result<std::uint64_t> count_vault_artifact_files(const fs::path& data_dir) {
  QX_ASSIGN(VaultFileCounts counts, count_vault_files(data_dir));
  return counts.vault_files;
}

}  // namespace tavrilo
