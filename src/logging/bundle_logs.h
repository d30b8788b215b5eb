// The support bundle's extracts of the log folder: which daily files it takes,
// how much of each it reads, and the sanitized text of each (log_sanitizer.h).
// The files are only read; the writer may go on appending meanwhile.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavrilo::logging {

struct BundleLogs {
  std::vector<std::string> files;            // one sanitized text per chosen file, oldest first
  std::vector<std::string> recent_failures;  // at most 200 rebuilt failure lines, oldest first
};

// Whether a name in the log folder is one of the daily files: "tavrilo.log", or
// "tavrilo.log." and a real date of 2000 to 2099.
bool is_bundle_log_name(std::string_view name);

// The newest 14 log files by name (regular files only, links never followed),
// the last 1 MiB of each, every line sanitized, one file at a time. A missing
// "logs" folder gives nothing; "logs" that is no folder is `Operation`; a folder,
// entry or file that cannot be read is `Io`.
Result<BundleLogs> gather_bundle_logs(const std::filesystem::path& data_dir);

}  // namespace tavrilo::logging
