// Writes the backup's ZIP archive to a file through the file-system seam. The
// entries are read and hashed in their order on the calling thread, deflated on
// a small pool of threads (a large one in independent pieces that join into one
// Deflate stream) and written in their order; the bytes read and not yet
// written are bounded, so memory stays small whatever the entries. Every entry
// is Deflate level 6, dated 1980-01-01 00:00:00, a regular file 0644, with a
// UTF-8 name; there is no archive comment and never a ZIP64 record: the totals
// are checked before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "backup/format.h"

namespace tavrilo::backup {

namespace fs = std::filesystem;

// Below the size at which a Deflate entry could outgrow the 32-bit fields (the
// threshold libzip kept for the backups written before this writer).
inline constexpr std::uint64_t kMaxEntryBytes = 4'293'000'000ull;
inline constexpr std::size_t kMaxEntries = 65'535;
// A larger entry is deflated in pieces of this many bytes, each starting from
// the 32 KiB before it and all but the last ended with a sync flush.
inline constexpr std::size_t kDeflatePieceBytes = 1 << 20;

// What was read of a file entry while it was archived.
struct EntryDigest {
  std::uint64_t size = 0;
  std::string sha256;
  bool grew = false;  // the file held more than its announced size
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(fs::path path);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // A file's bytes, read when the archive is written; `size` is what the file
  // should hold. The digest is filled in by close().
  void add_file(std::string name, fs::path source, std::uint64_t size, EntryDigest* digest);
  // Bytes known when close() writes them: produced then by `make` (it may read
  // the digests of the entries before it), announced now as `size` bytes.
  void add_generated(std::string name, std::uint64_t size, std::function<std::string()> make);
  void add_bytes(std::string name, std::string bytes);

  // Refuses, before anything is written, an archive that would need ZIP64.
  Status check_limits() const;
  // Writes the whole archive to the path (created new, 0600, flushed).
  Status close();

  struct Entry;

 private:
  fs::path path_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace tavrilo::backup
