// Files that are not plain files, made inside a test's own temporary folder:
// a FIFO, a bound UNIX socket, a character device node (only where the test
// may make one) and a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrilo::testing {

enum class Special { Fifo, Socket, Device, Folder };

struct SpecialFile {
  Special kind;
  const char* name;  // for the test's messages
};

// Makes `kind` at `path`; false when this machine does not let the test make it
// (a device node without the right to), so the caller passes over that case.
bool make_special(Special kind, const std::filesystem::path& path);

// Every kind, in a fixed order.
std::vector<SpecialFile> special_kinds();

// Whether `path` still holds a file of `kind` (nothing replaced it).
bool is_special(Special kind, const std::filesystem::path& path);

// A FIFO opened by a reader that must not hang a test before a fix: a thread
// waits to open it for writing and lets the reader see the end at once. Join
// it with release(), which also frees the thread when nobody opened the FIFO.
class FifoReleaser {
 public:
  explicit FifoReleaser(std::filesystem::path fifo);
  ~FifoReleaser();
  FifoReleaser(const FifoReleaser&) = delete;
  FifoReleaser& operator=(const FifoReleaser&) = delete;
  void release();

 private:
  std::filesystem::path fifo_;
  struct Impl;
  Impl* impl_;
};

}  // namespace tavrilo::testing
