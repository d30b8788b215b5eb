/*
 * Keeps one process per folder as the holder of a flock() lock and lets later launches reach it
 * over a Unix socket beside the lock file. acquire() comes first: it settles the role, sets the
 * socket path and, for the holder, opens the socket. A process that finds the lock taken can then
 * call ask_primary_to_show(), while the holder calls serve() to answer from the GLib main loop.
 */
#include "app/desktop/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib-unix.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace tavrilo::desktop {

namespace {

constexpr const char* kLockName = ".instance.lock";
constexpr const char* kSocketName = ".instance.sock";
constexpr char kShowRequest[] = "show\n";

// Fails when the path leaves no room for the closing zero byte: with the 108-byte sun_path of
// Linux, 107 bytes fit and 108 do not.
bool fill_address(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

InstanceGuard::~InstanceGuard() {
  if (watch_ != 0) g_source_remove(watch_);
  // The socket file goes while the lock is still held; after the release, the path could already
  // belong to the next holder.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);  // releases the lock
}

InstanceGuard::Role InstanceGuard::acquire(const std::filesystem::path& app_dir) {
  if (g_mkdir_with_parents(app_dir.c_str(), 0700) != 0) return Role::Unguarded;
  const auto lock_path = app_dir / kLockName;
  socket_path_ = app_dir / kSocketName;
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return Role::Unguarded;
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // Read before close(), which may overwrite errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(lock_fd_);
    lock_fd_ = -1;
    return held ? Role::Secondary : Role::Unguarded;
  }
  // Ours now: a socket left by a crashed holder is stale.
  sockaddr_un addr{};
  // Without a usable socket the process is still Primary; listen_fd_ stays -1 and serve() returns
  // at once.
  if (fill_address(socket_path_, addr)) {
    ::unlink(socket_path_.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ >= 0 && (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                            ::listen(listen_fd_, 8) != 0)) {
      ::close(listen_fd_);
      listen_fd_ = -1;
    }
  }
  return Role::Primary;
}

bool InstanceGuard::ask_primary_to_show() {
  sockaddr_un addr{};
  if (!fill_address(socket_path_, addr)) return false;
  // The holder may be between taking the lock and listening: try for a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  do {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // MSG_NOSIGNAL makes a closed peer a failed send instead of a SIGPIPE that would end the
      // process. True means the five bytes were queued, not that a window was shown.
      bool sent = ::send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(sizeof kShowRequest - 1);
      ::close(fd);
      return sent;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void InstanceGuard::serve(std::function<void()> on_show) {
  if (listen_fd_ < 0) return;
  on_show_ = std::move(on_show);
  // The watch keeps a bare pointer to this object, so the destructor has to remove it.
  watch_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      +[](gint fd, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<InstanceGuard*>(data);
        // One wake-up can stand for several launches: accept until the non-blocking socket has
        // none waiting.
        for (;;) {
          int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (client < 0) break;
          // Only this user's own processes may ask (the folder is private anyway).
          ucred peer{};
          socklen_t len = sizeof peer;
          bool ours = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
          // The second launch connects and sends at once; what it sends is not
          // needed beyond knowing it came: its arguments are ignored.
          ::close(client);
          if (ours && self->on_show_) self->on_show_();
        }
        return G_SOURCE_CONTINUE;
      },
      this);
}

}  // namespace tavrilo::desktop
