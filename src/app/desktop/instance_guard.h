// One running instance per application folder. A lock file held with flock()
// is the guard itself, whether or not a session bus is there; a Unix socket
// beside it lets a second launch ask the running instance to show its window.
#pragma once

#include <filesystem>
#include <functional>

namespace tavrilo::desktop {

class InstanceGuard {
 public:
  enum class Role {
    Primary,    // this process holds the guard
    Secondary,  // another process holds it
    Unguarded,  // the folder could not be used; start anyway (set-up reports the folder)
  };

  InstanceGuard() = default;
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Creates the application folder if needed and tries to take the lock. The
  // primary starts listening at once, so a second launch is queued until the
  // event loop answers it.
  Role acquire(const std::filesystem::path& app_dir);

  // Secondary: asks the holder to show its window. False when it cannot be reached.
  bool ask_primary_to_show();

  // Primary: calls `on_show` on the main loop for every second launch.
  void serve(std::function<void()> on_show);

 private:
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned watch_ = 0;
  std::function<void()> on_show_;
};

}  // namespace tavrilo::desktop
