// Writes the backup's ZIP archive to a file through the file-system seam. The
// entries are read and hashed in their order on the calling thread, deflated on
// a small pool of threads (a large one in independent pieces that join into one
// Deflate stream) and written in their order; the bytes read and not yet
// written are bounded, so memory stays small whatever the entries. Every entry
// is Deflate level 6, dated 1980-01-01 00:00:00, a regular file 0644, with a
// UTF-8 name; there is no archive comment.
//
// An archive within the 32-bit fields (under 4 GiB, at most 65,535 entries) has
// no ZIP64 record at all, byte for byte the form every earlier backup has. Past
// them, ZIP64 records are written only where a field would overflow: an entry
// whose sizes do not fit gets a ZIP64 extra field (both sizes) on its local and
// central headers, one whose local header starts past 4 GiB gets one (its
// offset) on its central record, each such record needing version 4.5; and the
// ZIP64 end of central directory record and its locator come before the end
// record when the entry count, the directory's size or its offset do not fit.
// An entry's local header is written before its last bytes are deflated: it
// carries the ZIP64 field when the entry's announced size could deflate past
// the 32-bit field (a file cannot grow past its announced size: that fails the
// run), or, for an entry of one piece, when its known sizes do not fit.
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

// The largest values written in the archive's fixed fields; a larger one goes
// into a ZIP64 record (0xFFFFFFFF and 0xFFFF mark such a field). These are the
// format's own; tests make them small to reach every ZIP64 record cheaply.
struct ZipLimits {
  std::uint64_t entry_size = 0xFFFF'FFFEull;  // an entry's compressed and uncompressed sizes
  std::uint64_t offset = 0xFFFF'FFFEull;      // a local header's offset, the directory's offset and size
  std::uint64_t entries = 0xFFFF;             // the number of entries (65,535 has always fit)
};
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
  explicit ArchiveWriter(fs::path path, ZipLimits limits = {});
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

  // Writes the whole archive to the path (created new, 0600, flushed).
  Status close();

  struct Entry;

 private:
  fs::path path_;
  ZipLimits limits_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace tavrilo::backup
