#include "config/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.h"
#include "config/app_config.h"

namespace tavrilo {

namespace fs = std::filesystem;

std::optional<fs::path> application_dir_from_environment() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    fs::path home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
      home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
      home = pw->pw_dir;
    } else {
      return std::nullopt;
    }
    base = home / ".local" / "share";
  }
  return base / std::string(config::kIdentifier);
}

namespace {

// mkdir -p, with the data folder itself (and any parent we create) private to the user.
Status make_dirs(const fs::path& dir) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return io_error_from_errno(ENOTDIR, p.string());
      break;
    }
    if (errno != ENOENT) return io_error_from_errno(errno, p.string());
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return io_error_from_errno(errno, it->string());
  }
  return {};
}

}  // namespace

Result<fs::path> ensure_data_dir(const App& app) {
  if (!app.app_dir) return AppError::io("app data path unavailable");
  fs::path data = *app.app_dir / kDataFolderName;
  QX_TRY(make_dirs(data));
  return data;
}

}  // namespace tavrilo
