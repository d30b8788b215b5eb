// libzip's handles, closed by their owners, and the piece size in which the
// backup's readers stream an entry.
#pragma once

#include <zip.h>

#include <cstddef>
#include <memory>

namespace tavrilo::backup {

inline constexpr std::size_t kZipChunk = 1 << 20;

struct ZipCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

}  // namespace tavrilo::backup
