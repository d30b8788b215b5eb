/*
 * Copies the newest backup to a place the caller's chooser names. save_backup_copy passes source
 * and choice to copy_backup_to, which settles and checks the final name before copy_into streams
 * the bytes. The final name changes hands by a rename only after size and digest agree, so a copy
 * that fails earlier leaves whatever stood there untouched.
 */
#include "backup/copy.h"

#include "base/file_system.h"
#include "backup/format.h"
#include "config/data_dir.h"
#include "backup/runs.h"
#include "shell/shell.h"
#include "base/secret.h"

namespace tavrilo::backup {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// Hashes what is read back from disk; `size` is reset first and counts the bytes actually read.
Result<std::string> digest_of(const fs::path& path, std::uint64_t& size) {
  QX_ASSIGN(files::InFile in, files::InFile::open(path));
  std::string buffer(kCopyChunk, '\0');
  Sha256 sha;
  size = 0;
  for (;;) {
    QX_ASSIGN(std::size_t n, in.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    sha.update(std::string_view(buffer.data(), n));
    size += n;
  }
  return sha.hex();
}

// Hashes the source in the same pass that copies it, so the digest describes the very bytes given
// to `out`, even if the source changes afterwards.
Status copy_into(const fs::path& source, const fs::path& temporary, const fs::path& final_path, bool may_replace) {
  std::string source_digest;
  std::uint64_t source_size = 0;
  {
    QX_ASSIGN(files::OutFile out, files::OutFile::create(temporary, files::Create::New));
    QX_ASSIGN(files::InFile in, files::InFile::open(source));
    std::string buffer(kCopyChunk, '\0');
    Sha256 sha;
    for (;;) {
      QX_ASSIGN(std::size_t n, in.read(buffer.data(), buffer.size()));
      if (n == 0) break;
      QX_TRY(out.write(std::string_view(buffer.data(), n)));
      sha.update(std::string_view(buffer.data(), n));
      source_size += n;
    }
    source_digest = sha.hex();
    QX_TRY(out.sync());
    QX_TRY(out.close());
  }
  QX_TRY(files::sync_file(temporary));
  std::uint64_t copy_size = 0;
  QX_ASSIGN(std::string copy_digest, digest_of(temporary, copy_size));
  if (copy_size != source_size || copy_digest != source_digest)
    return AppError(ErrorKind::Operation, "the copy differs from the backup");
  // The temporary lies in the destination's folder, so this is a rename within one folder, not a
  // second copy.
  QX_TRY(may_replace ? files::rename(temporary, final_path) : files::rename_no_replace(temporary, final_path));
  // Flushing the folder makes the new name itself durable. A bare file name has an empty parent
  // path, which stands for the current folder.
  return files::sync_dir(final_path.parent_path().empty() ? fs::path(".") : final_path.parent_path());
}

}  // namespace

fs::path backup_destination(const fs::path& picked) {
  // The comparison is case-sensitive: Office.QXVBACKUP becomes Office.qxvbackup, which then counts
  // as a changed name.
  if (picked.extension() == ".qxvbackup") return picked;
  fs::path p = picked;
  p.replace_extension(".qxvbackup");
  return p;
}

Status check_backup_destination(const fs::path& data_dir, const fs::path& source, const fs::path& picked) {
  const fs::path final_path = backup_destination(picked);
  // Tested before the folder check, so choosing the source itself succeeds even when it lies in
  // the data folder.
  if (final_path == source) return {};
  QX_ASSIGN(bool inside, files::is_within(data_dir, final_path));
  if (inside) return ErrorKind::Validation;
  return files::check_existing_kind(final_path, files::Kind::File);
}

Result<std::string> copy_backup_to(const fs::path& data_dir, const fs::path& source, const fs::path& picked) {
  QX_TRY(check_backup_destination(data_dir, source, picked));
  const fs::path final_path = backup_destination(picked);
  // Must return before copy_into, which would otherwise rename a copy over the source.
  if (final_path == source) return file_name_text(final_path);
  fs::path temporary = final_path;
  // Office.qxvbackup gives Office.<uuid>.copying, so copies running side by side do not share a
  // temporary.
  temporary.replace_extension(new_uuid_v4() + ".copying");
  Status s = copy_into(source, temporary, final_path, final_path == picked);
  if (!s.ok()) {
    // Cleanup errors are dropped so that the copy's own error is answered. If only the final
    // folder flush failed, the temporary is already renamed and the finished copy stays.
    if (auto there = files::link_status(temporary); there.ok() && there.value()) (void)files::remove_file(temporary);
    return s.error();
  }
  return file_name_text(final_path);
}

Result<std::string> save_backup_copy(const App& app,
                                     const std::function<Result<fs::path>(const std::string& default_name)>& choose) {
  QX_ASSIGN(fs::path source, newest_backup_file(app));
  const std::string default_name = file_name_text(source);
  if (default_name.empty()) return ErrorKind::Operation;
  QX_ASSIGN(fs::path picked, choose(default_name));
  QX_ASSIGN(fs::path data_dir, ensure_data_dir(app));
  return copy_backup_to(data_dir, source, picked);
}

Result<fs::path> pick_backup_destination(const App& app, const std::string& default_name) {
  FileDialogOptions options;
  options.proposed_name = default_name;
  options.filters.push_back({kBackupFilterName, {"*.qxvbackup"}});
  return single_chosen_path(app.shell->save_file_dialog(options));
}

}  // namespace tavrilo::backup
