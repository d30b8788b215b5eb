/*
 * Resolves where the application's data lives, creates that folder, tells whether a path falls
 * inside it and narrows the modes of what it holds. The environment gives the application folder;
 * ensure_data_dir and is_inside_data_folder read it from App instead and append kDataFolderName
 * themselves. No state is kept between calls, and only ensure_data_dir creates anything.
 */
#include "config/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_system.h"
#include "config/app_config.h"

namespace tavrilo {

namespace fs = std::filesystem;

std::optional<fs::path> application_dir_from_environment() {
  fs::path base;
  // A relative or empty value counts as unset. With /srv/d the result is /srv/d/com.tavrilo.vandi;
  // with HOME=/home/u alone it is /home/u/.local/share/com.tavrilo.vandi.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    fs::path home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
      // The record belongs to the C library and a later lookup may overwrite it, so the path is
      // copied at once.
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


Result<fs::path> ensure_data_dir(const App& app) {
  if (!app.app_dir) return AppError::io("app data path unavailable");
  fs::path data = *app.app_dir / kDataFolderName;
  // The folders made here are private to the user (0700), as every folder the seam makes.
  QX_TRY(files::make_dirs(data));
  return data;
}

bool is_inside_data_folder(const App& app, const fs::path& destination) {
  if (!app.app_dir) return true;
  auto inside = files::is_within(*app.app_dir / kDataFolderName, destination);
  return !inside.ok() || *inside;
}

void tighten_data_folder_modes(const fs::path& data_dir) {
  auto tighten = [](const fs::path& path, mode_t wanted) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    // The mask takes in the setuid, setgid and sticky bits, so a folder at 02700 differs from 0700
    // and is changed.
    if ((st.st_mode & 07777) == wanted) return;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
    // O_NOFOLLOW: a link put in its place since the lstat is not followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      (void)::fchmodat(AT_FDCWD, path.c_str(), wanted, AT_SYMLINK_NOFOLLOW);  // e.g. a 0200 file
      return;
    }
    struct stat opened {};
    // Device and inode must match the earlier lstat, otherwise the name now leads to another file,
    // whose mode is left alone.
    if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino) {
      (void)::fchmod(fd, wanted);
    }
    ::close(fd);
  };
  // Never into a linked folder; a folder that cannot be read is passed over.
  std::function<void(const fs::path&)> walk = [&](const fs::path& dir) {
    tighten(dir, 0700);
    auto names = files::list_dir(dir);
    if (!names.ok()) return;
    for (const std::string& name : *names) {
      const fs::path path = dir / name;
      auto info = files::link_status(path);
      if (!info.ok() || !*info) continue;
      if ((*info)->kind == files::Kind::Directory) {
        walk(path);
      } else if ((*info)->kind == files::Kind::File) {
        tighten(path, 0600);
      }
    }
  };
  walk(data_dir);
}

}  // namespace tavrilo
