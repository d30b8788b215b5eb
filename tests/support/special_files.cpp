#include "support/special_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace tavrilo::testing {

namespace fs = std::filesystem;

bool make_special(Special kind, const fs::path& path) {
  switch (kind) {
    case Special::Fifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case Special::Socket: {
      sockaddr_un addr{};
      if (path.native().size() >= sizeof addr.sun_path) return false;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      addr.sun_family = AF_UNIX;
      std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
      const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);  // the socket's name stays on disk
      return bound;
    }
    case Special::Device:
      // The numbers of the null device, made inside the test's own folder.
      return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case Special::Folder:
      return ::mkdir(path.c_str(), 0700) == 0;
  }
  return false;
}

std::vector<SpecialFile> special_kinds() {
  return {{Special::Fifo, "a FIFO"}, {Special::Socket, "a socket"}, {Special::Device, "a device node"},
          {Special::Folder, "a folder"}};
}

bool is_special(Special kind, const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  switch (kind) {
    case Special::Fifo:
      return S_ISFIFO(st.st_mode);
    case Special::Socket:
      return S_ISSOCK(st.st_mode);
    case Special::Device:
      return S_ISCHR(st.st_mode);
    case Special::Folder:
      return S_ISDIR(st.st_mode);
  }
  return false;
}

struct FifoReleaser::Impl {
  std::thread writer;
};

FifoReleaser::FifoReleaser(fs::path fifo) : fifo_(std::move(fifo)), impl_(new Impl) {
  // Opening for writing waits for a reader; closing at once gives it the end.
  impl_->writer = std::thread([path = fifo_] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  });
}

void FifoReleaser::release() {
  if (!impl_->writer.joinable()) return;
  // A reader of our own frees a writer that nobody else opened the FIFO for;
  // it stays open until the writer is gone, so the writer's open cannot miss it.
  const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  impl_->writer.join();
  if (fd >= 0) ::close(fd);
}

FifoReleaser::~FifoReleaser() {
  release();
  delete impl_;
}

}  // namespace tavrilo::testing
