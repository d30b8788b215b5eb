// The one way the vault, backups, export and deletion touch the file system.
//
// Every call here is one "operation" that a test can make fail (set_fault_hook),
// so crash and error paths are exercised even when the tests run as root, where
// permissions cannot make a file fail. The functions are thin POSIX wrappers;
// files are created 0600 and folders 0700, and failures come back as `Io` errors
// carrying the system's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tavrilo::files {

namespace fs = std::filesystem;

enum class Op {
  Stat,
  Read,
  Create,
  Write,
  Sync,
  SyncDir,
  Rename,
  Link,
  Remove,
  RemoveDir,
  MakeDir,
  List,
  SetMode,
};

// Asked before every operation: 0 lets it run, an errno value makes it fail with
// that error. A failing Write writes half of its bytes first, as a crash in the
// middle of a write would leave them.
using FaultHook = std::function<int(Op, const fs::path&)>;
void set_fault_hook(FaultHook hook);

enum class Kind { File, Directory, Symlink, Other };

struct Info {
  Kind kind = Kind::Other;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // last modification, nanoseconds since the epoch
};

// Metadata following links. nullopt when nothing is there; other failures are `Io`.
Result<std::optional<Info>> status(const fs::path& path);
// Metadata of the entry itself, links not followed.
Result<std::optional<Info>> link_status(const fs::path& path);
// A successful metadata query that follows links; any failure counts as absent.
bool exists(const fs::path& path);
bool is_regular_file(const fs::path& path);
bool is_directory(const fs::path& path);

// Where a save goes. A destination that exists must be of the kind the save
// makes there (a file, or the folder an export goes into; links followed):
// a FIFO, a socket or a device node is never replaced by a file, nor written
// into, and a folder never stands for a file. "VALIDATION_FAILED" otherwise;
// nothing there (a dangling link included) is fine.
Status check_existing_kind(const fs::path& path, Kind expected);

// Whether `path` is `folder` or lies inside it, once every link is resolved: in
// `folder` (which must exist, `Io` otherwise), in the part of `path` that
// exists, and in its last component when that is a link. Whole components are
// compared, so a sibling whose name merely begins like `folder` is outside. The
// one test of every destination that must lie outside the data folder.
Result<bool> is_within(const fs::path& folder, const fs::path& path);

// The absolute path with every link, "." and ".." resolved (realpath); the path
// must exist. One `Stat` for the fault hook.
Result<fs::path> canonical(const fs::path& path);

// The whole file; `Io` when it is larger than max_bytes, or when the path holds
// anything but a regular file (see InFile::open).
Result<std::string> read_file(const fs::path& path, std::size_t max_bytes = SIZE_MAX);

// The last `max_bytes` of a file (all of it when it is smaller), never through a
// link at the path; `size` is the file's size when it was opened, so a file that
// grows meanwhile is read up to that size at most.
struct Tail {
  std::string bytes;
  std::uint64_t size = 0;
};
Result<Tail> read_tail(const fs::path& path, std::size_t max_bytes);

enum class Create { New, Truncate };
// Opens (creating new or truncating), writes every byte, flushes it to stable
// storage and closes. A create-new on an existing path fails with EEXIST.
Status write_file(const fs::path& path, std::string_view bytes, Create mode);

// Makes a file appear whole or not at all, failing when the target exists:
// writes `temporary`, flushes it, hard-links it to `target` (the link is the
// create-new step), removes the temporary name and flushes the folder. Once the
// link exists, a failure of the later steps still reports `placed`.
struct PlaceResult {
  bool placed = false;
  Status status;
};
PlaceResult create_file_whole(const fs::path& target, const fs::path& temporary, std::string_view bytes);

// Creates `path` as a new file (an existing one, also a link, fails with EEXIST
// and is left alone), writes every byte and flushes it. When writing or flushing
// fails, the new file is removed again.
Status write_new_file(const fs::path& path, std::string_view bytes);

// Replaces `target` whole: writes a temporary beside it, flushes it, renames it
// over the target and flushes the folder. On failure the target is untouched and
// the temporary removed.
Status replace_file_whole(const fs::path& target, const fs::path& temporary, std::string_view bytes);

// Opens an existing file (read-only, so a read-only file can be flushed too) and
// flushes it to stable storage.
Status sync_file(const fs::path& path);
// chmod(2): sets a file's permission bits (0400 for a stored copy that must stay as written).
Status set_mode(const fs::path& path, unsigned mode);
// Flushes a folder, so renames and creations inside it survive a power cut.
Status sync_dir(const fs::path& dir);
// syncfs(2) of the file system holding `path`: flushes everything written there
// at once, one wait in place of one per file (a restore or an export writes thousands).
Status sync_file_system(const fs::path& path);

// The bytes an unprivileged writer may still put on the file system holding
// `path` (statvfs). Tests can make a file system look smaller.
Result<std::uint64_t> available_space(const fs::path& path);
using SpaceProbe = std::function<std::optional<std::uint64_t>(const fs::path&)>;
void set_space_probe(SpaceProbe probe);

// Takes a folder tree out of the way at once and removes it on a background
// thread: it is renamed to ".discarded-<uuid>" beside itself (under whatever
// lock the caller holds), then removed recursively. A tree that cannot be
// renamed is removed under its own name. Never fails; what cannot be removed
// stays, and the start-up sweep takes it later.
void discard_tree(const fs::path& path);
// Waits until every tree handed to discard_tree so far is removed.
void wait_for_discards();
inline constexpr std::string_view kDiscardedPrefix = ".discarded-";

// rename(2): replaces an existing file at `to`.
Status rename(const fs::path& from, const fs::path& to);
// Removes a file or link (never a folder).
Status remove_file(const fs::path& path);
// The same, where a missing file is no failure: true when it was removed, false
// when nothing was there. A folder of that name fails (unlink never removes one).
Result<bool> remove_file_if_present(const fs::path& path);
// Removes an empty folder.
Status remove_dir(const fs::path& path);
// Creates one folder; an existing folder is an error unless `existing_ok`.
Status make_dir(const fs::path& path, bool existing_ok);
// Creates a folder with every missing parent; an existing folder is fine.
Status make_dirs(const fs::path& path);
// Copies a regular file's bytes into a new file and flushes it.
Status copy_file(const fs::path& from, const fs::path& to);

// The names in a folder, without "." and "..", in the order the system yields them.
Result<std::vector<std::string>> list_dir(const fs::path& dir);

// link(2): a second name for an existing file; fails when `to` exists.
Status link_file(const fs::path& from, const fs::path& to);

// rename(2) that fails with EEXIST instead of replacing an existing `to`
// (renameat2 RENAME_NOREPLACE).
Status rename_no_replace(const fs::path& from, const fs::path& to);

class InFile;

// A descriptor held open and the path it was opened at, closed when it goes
// and handed on when it is moved: what a file or a folder held open owns.
class OpenDescriptor {
 public:
  OpenDescriptor(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  OpenDescriptor(OpenDescriptor&& other) noexcept;
  OpenDescriptor& operator=(OpenDescriptor&& other) noexcept;
  OpenDescriptor(const OpenDescriptor&) = delete;
  OpenDescriptor& operator=(const OpenDescriptor&) = delete;
  ~OpenDescriptor();

  const fs::path& path() const { return path_; }
  // Moves the file position (SEEK_SET, SEEK_CUR or SEEK_END).
  Status seek(std::int64_t offset, int whence);
  Result<std::uint64_t> tell();

 protected:
  int fd_ = -1;
  fs::path path_;
};

// A file written piece by piece (archives and backups too large for memory).
// Each call is one operation of the seam. Closed (not flushed) on destruction.
class OutFile : private OpenDescriptor {
 public:
  static Result<OutFile> create(const fs::path& path, Create mode);
  OutFile(OutFile&& other) noexcept = default;
  OutFile& operator=(OutFile&& other) noexcept = default;

  Status write(std::string_view bytes);
  // Writes every byte at an absolute position without moving the write
  // position (pwrite): a header filled in once what follows it is known. A
  // failing one writes half of its bytes first, as write does.
  Status write_at(std::uint64_t offset, std::string_view bytes);
  // Copies up to `max_bytes` from the read position of `source` to the write
  // position of this file and returns how many were copied, 0 at the end of the
  // source. The kernel copies (copy_file_range), so the bytes never pass through
  // this process; where it refuses (another file system, one without the call:
  // EXDEV, EINVAL, ENOSYS, EOPNOTSUPP) this file goes on through `buffer`, at
  // most one buffer at a time. One read of the source and one write of this file
  // for the seam; a failing write leaves half of the chunk, as a crash would.
  Result<std::size_t> copy_from(InFile& source, std::size_t max_bytes, std::span<char> buffer);
  // Moves the write position (SEEK_SET, SEEK_CUR or SEEK_END); one write for the seam.
  Status seek(std::int64_t offset, int whence);
  using OpenDescriptor::tell;
  Status sync();
  Status close();
  using OpenDescriptor::path;

 private:
  OutFile(int fd, fs::path path) : OpenDescriptor(fd, std::move(path)) {}
  Result<std::size_t> copy_through(InFile& source, std::size_t max_bytes, std::span<char> buffer);
  bool kernel_copy_refused_ = false;
};

// A file read piece by piece.
class InFile : private OpenDescriptor {
 public:
  // Only a regular file (a link is followed) is opened, and never with a
  // blocking open(2): a FIFO without a writer would hold the caller, and the
  // gate it holds, for good, and opening a device can have effects of its own.
  // Anything else at the path, looked at before the open and again on the
  // descriptor it gave (a file swapped meanwhile), answers `not_regular`, at
  // once. Every file the user picks is opened this way.
  static Result<InFile> open(const fs::path& path, ErrorKind not_regular = ErrorKind::Io);
  InFile(InFile&& other) noexcept = default;
  InFile& operator=(InFile&& other) noexcept = default;

  // Up to `size` bytes; 0 at the end of the file.
  Result<std::size_t> read(char* data, std::size_t size);
  // Reads at an absolute position without moving the read position.
  Result<std::size_t> read_at(std::uint64_t offset, char* data, std::size_t size);
  using OpenDescriptor::seek;
  using OpenDescriptor::tell;
  Result<std::uint64_t> size();
  using OpenDescriptor::path;

 private:
  friend class OutFile;
  InFile(int fd, fs::path path) : OpenDescriptor(fd, std::move(path)) {}
};

// A folder held open by its descriptor, for walks that must never follow a
// link: each entry is inspected, opened and removed relative to the folder the
// walk already holds (fstatat, openat with O_NOFOLLOW, unlinkat), so an entry
// swapped for a link in the middle of a walk is removed as a link, never walked
// into. The fault hook sees the entry's full path, one operation per call
// (opening counts with the listing that follows it).
class Folder : private OpenDescriptor {
 public:
  // The folder at `path`; a link there is refused (ELOOP/ENOTDIR).
  static Result<Folder> open(const fs::path& path);
  Folder(Folder&& other) noexcept = default;
  Folder& operator=(Folder&& other) noexcept = default;

  using OpenDescriptor::path;
  // The entry's own metadata (links not followed); nullopt when it is gone.
  Result<std::optional<Info>> entry_status(const std::string& name) const;
  // The entry as a folder, refused when it is a link or not a folder.
  Result<Folder> open_entry(const std::string& name) const;
  // The names inside, without "." and "..".
  Result<std::vector<std::string>> names() const;
  // unlink / rmdir of one entry.
  Status remove_file(const std::string& name) const;
  Status remove_dir(const std::string& name) const;

 private:
  Folder(int fd, fs::path path) : OpenDescriptor(fd, std::move(path)) {}
};

// A path's name with its last extension replaced ("security.json" -> "security.tmp").
fs::path with_extension(const fs::path& path, std::string_view extension);

}  // namespace tavrilo::files
