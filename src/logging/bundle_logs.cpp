#include "logging/bundle_logs.h"

#include <algorithm>

#include "base/file_system.h"
#include "logging/log_line.h"
#include "logging/log_sanitizer.h"
#include "logging/log_writer.h"

namespace tavrilo::logging {

namespace fs = std::filesystem;

bool is_bundle_log_name(std::string_view name) {
  if (!name.starts_with(kLogFilePrefix)) return false;
  name.remove_prefix(kLogFilePrefix.size());
  if (name.empty()) return true;
  return name.size() == 11 && name[0] == '.' && parse_log_file_date(name.substr(1));
}

Result<BundleLogs> gather_bundle_logs(const fs::path& data_dir) {
  const fs::path folder = data_dir / "logs";
  QX_ASSIGN(std::optional<files::Info> info, files::link_status(folder));
  BundleLogs logs;
  if (!info) return logs;
  if (info->kind != files::Kind::Directory) return AppError(ErrorKind::Operation, "the logs folder is not a folder");

  QX_ASSIGN(std::vector<std::string> names, files::list_dir(folder));
  std::vector<std::string> chosen;
  for (std::string& name : names) {
    if (!is_bundle_log_name(name)) continue;
    QX_ASSIGN(std::optional<files::Info> entry, files::link_status(folder / name));
    // Only regular files: a folder or a link is never followed, and a pipe or a
    // device of that name would block or never end.
    if (entry && entry->kind == files::Kind::File) chosen.push_back(std::move(name));
  }
  // Byte order: the plain name first, then the dated ones by date.
  std::sort(chosen.begin(), chosen.end());
  if (chosen.size() > kBundleLogFileCount)
    chosen.erase(chosen.begin(), chosen.end() - static_cast<std::ptrdiff_t>(kBundleLogFileCount));

  RecentFailures recent;
  for (const std::string& name : chosen) {
    // One file in memory at a time, and at most 1 MiB of it.
    QX_ASSIGN(files::Tail tail, files::read_tail(folder / name, kBundleBytesPerFile));
    logs.files.push_back(sanitize_log_text(tail.bytes, tail.size > kBundleBytesPerFile, recent));
  }
  logs.recent_failures.assign(recent.lines().begin(), recent.lines().end());
  return logs;
}

}  // namespace tavrilo::logging
