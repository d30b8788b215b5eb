/*
 * Wraps the Linux file calls so that failures come back as a Status or Result carrying the
 * system's text and the path. Many operations first ask an optional fault hook, which lets a
 * chosen step fail without a real disk error. Whole-file writes go through a temporary: write,
 * sync, put it under its final name, then sync the folder. InFile, OutFile and Folder keep a
 * descriptor open for work in several steps. Unwanted trees are renamed aside and removed by one
 * background thread, which is joined at exit. The two hooks and that thread's queue are the shared
 * state, each behind its own mutex.
 */
#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/error.h"
#include "base/secret.h"

namespace tavrilo::files {

namespace {

std::mutex g_hook_mutex;
FaultHook g_hook;

// 0, or the errno an injected fault asks for.
int injected(Op op, const fs::path& path) {
  // Copied under the lock and called outside it, so the hook may itself use these functions or
  // replace the hook without a deadlock.
  FaultHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  return hook ? hook(op, path) : 0;
}

AppError fail(int err, const fs::path& path) { return io_error_from_errno(err, path.string()); }

// A socket, pipe or device matches none of the tests and keeps the kind that Info starts with. The
// time is whole nanoseconds: 2 s and 5 ns give 2000000005.
Info info_of(const struct stat& st) {
  Info i;
  if (S_ISREG(st.st_mode)) {
    i.kind = Kind::File;
  } else if (S_ISDIR(st.st_mode)) {
    i.kind = Kind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    i.kind = Kind::Symlink;
  }
  i.size = static_cast<std::uint64_t>(st.st_size);
  i.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return i;
}

// With follow a link is described by what it points to, without it the link itself is.
Result<std::optional<Info>> query(const fs::path& path, bool follow) {
  if (int e = injected(Op::Stat, path)) return fail(e, path);
  struct stat st {};
  int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    // Nothing at the path is an answer, not a failure: an empty optional. ENOTDIR belongs here
    // because a file standing where a parent folder should be also means the path does not exist.
    // A denied access is still an error.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<Info>{};
    return fail(errno, path);
  }
  return std::optional<Info>(info_of(st));
}

// Closes on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Lets a caller see close's result, which the destructor drops. The descriptor is forgotten even
  // when close fails, since on Linux it is released anyway and closing the number again could hit
  // another file.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// write may take fewer bytes than offered, for example 4096 of 10000, so the loop goes on from
// where it stopped. A signal before anything was written (EINTR) just repeats the call.
Status write_every_byte(int fd, const fs::path& path, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno, path);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The injected fault leaves real bytes behind, 50 of 100, so that callers' clean-up meets a
// partial file and not an empty one.
Status write_all(int fd, const fs::path& path, std::string_view bytes) {
  if (int e = injected(Op::Write, path)) {
    // What a crash in the middle of the write would leave.
    std::string_view half = bytes.substr(0, bytes.size() / 2);
    [[maybe_unused]] ssize_t n = ::write(fd, half.data(), half.size());
    return fail(e, path);
  }
  return write_every_byte(fd, path, bytes);
}

// One successful read, possibly shorter than size; 0 means the end of the file when size is not 0.
Result<std::size_t> read_some(int fd, const fs::path& path, char* data, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(errno, path);
  }
}

Status fsync_fd(int fd, const fs::path& path) {
  if (int e = injected(Op::Sync, path)) return fail(e, path);
  if (::fsync(fd) != 0) return fail(errno, path);
  return {};
}

// The descriptor of a regular file opened for reading, without blocking in
// open(2) whatever the path holds (InFile::open).
Result<int> open_regular(const fs::path& path, ErrorKind not_regular) {
  const auto refused = [&] { return AppError(not_regular, path.string() + ": not a regular file"); };
  struct stat st {};
  // Looks before opening, because opening a pipe or device can itself have an effect. Links are
  // followed. A missing file is reported with its errno, not as not_regular.
  if (::stat(path.c_str(), &st) != 0) return fail(errno, path);
  if (!S_ISREG(st.st_mode)) return refused();
  // The path may have changed since the stat: O_NONBLOCK keeps open from waiting for a pipe's
  // writer, and O_NOCTTY keeps a terminal from becoming the process's own.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(errno, path);
  struct stat opened {};
  const int flags = ::fcntl(fd, F_GETFL);
  // The descriptor is checked again, since only it tells what was really opened. O_NONBLOCK is
  // then cleared so that later reads behave normally.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return refused();
  }
  return fd;
}

fs::path folder_of(const fs::path& path) {
  fs::path parent = path.parent_path();
  // "notes.txt" has an empty parent, which open would refuse; "." names the same folder.
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

void set_fault_hook(FaultHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}

Result<std::optional<Info>> status(const fs::path& path) { return query(path, true); }
// A link whose target is missing is empty for status() but a Symlink here.
Result<std::optional<Info>> link_status(const fs::path& path) { return query(path, false); }

// False also when the look-up failed, so it does not prove that the path is free. Callers that
// must tell the two apart use status().
bool exists(const fs::path& path) {
  // Qualified because an fs::path argument also brings std::filesystem::status into the overload
  // set, which would make the call ambiguous.
  auto s = files::status(path);
  return s.ok() && s.value().has_value();
}

bool is_regular_file(const fs::path& path) {
  auto s = files::status(path);
  return s.ok() && s.value() && s.value()->kind == Kind::File;
}

bool is_directory(const fs::path& path) {
  auto s = files::status(path);
  return s.ok() && s.value() && s.value()->kind == Kind::Directory;
}

// A path with nothing there passes; only something of another kind is refused.
Status check_existing_kind(const fs::path& path, Kind expected) {
  QX_ASSIGN(auto info, files::status(path));
  if (info && info->kind != expected)
    return AppError(ErrorKind::Validation, path.string() + ": not of the kind saved there");
  return {};
}

// The folder must exist, the path need not. The folder itself counts as within.
Result<bool> is_within(const fs::path& folder, const fs::path& path) {
  std::error_code ec;
  const fs::path outer = fs::canonical(folder, ec);
  if (ec) return fail(ec.value(), folder);
  // Made absolute first, because weakly_canonical may leave a relative path relative when its
  // first part does not exist, and it would then never match the outer one.
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return fail(ec.value(), path);
  // weakly_canonical resolves every link in the part that exists, the last
  // component too when it is a link to something that exists.
  const fs::path inner = fs::weakly_canonical(absolute, ec);
  if (ec) return fail(ec.value(), path);
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    // Compares whole components, not characters: /data/app2/x is not within /data/app, although
    // the text starts the same. A path that ends before the folder's components do is outside as
    // well.
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

Result<fs::path> canonical(const fs::path& path) {
  if (int e = injected(Op::Stat, path)) return fail(e, path);
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return fail(ec.value(), path);
  return resolved;
}

// Reads until the end instead of relying on the size from stat, so a file that grows meanwhile is
// still held to the limit.
Result<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
  if (int e = injected(Op::Read, path)) return fail(e, path);
  QX_ASSIGN(int opened, open_regular(path, ErrorKind::Io));
  Fd fd(opened);
  std::string out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno, path);
    }
    if (n == 0) break;
    // Checked before appending, so the result never exceeds the limit. With a limit of 20000,
    // chunks of 16384 and 3616 pass, and one byte more fails.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) return AppError::io(path.string() + ": file too large");
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

Result<Tail> read_tail(const fs::path& path, std::size_t max_bytes) {
  if (int e = injected(Op::Read, path)) return fail(e, path);
  // A link as the last component is refused, and a pipe cannot block the open. What was opened is
  // checked below on the descriptor.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(errno, path);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL, path);
  Tail tail;
  tail.size = static_cast<std::uint64_t>(st.st_size);
  // For 1000 bytes and a limit of 300 the read starts at 700; a file within the limit is read from
  // 0. tail.size keeps the full size, so the caller can tell that the beginning was left out.
  const std::uint64_t start = tail.size > max_bytes ? tail.size - max_bytes : 0;
  tail.bytes.resize(static_cast<std::size_t>(tail.size - start));
  std::size_t done = 0;
  while (done < tail.bytes.size()) {
    ssize_t n = ::pread(fd.get(), tail.bytes.data() + done, tail.bytes.size() - done, static_cast<off_t>(start + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno, path);
    }
    if (n == 0) break;  // cut shorter meanwhile
    done += static_cast<std::size_t>(n);
  }
  tail.bytes.resize(done);
  return tail;
}

// Returns only after the bytes are synced, but not the folder entry. On a failure after the open
// the file stays as it is, possibly in part; the callers that write temporaries remove it.
Status write_file(const fs::path& path, std::string_view bytes, Create mode) {
  if (int e = injected(Op::Create, path)) return fail(e, path);
  // New fails if the path exists, Truncate empties an existing file. The mode 0600 applies only to
  // a file created here.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Create::New ? O_EXCL : O_TRUNC);
  Fd fd(::open(path.c_str(), flags, 0600));
  if (fd.get() < 0) return fail(errno, path);
  QX_TRY(write_all(fd.get(), path, bytes));
  QX_TRY(fsync_fd(fd.get(), path));
  if (fd.close() != 0) return fail(errno, path);
  return {};
}

// Unlike write_file it removes what it began. That happens only after O_EXCL has succeeded, so a
// file that was already there is not deleted by a failed attempt.
Status write_new_file(const fs::path& path, std::string_view bytes) {
  if (int e = injected(Op::Create, path)) return fail(e, path);
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(errno, path);
  Status s = write_all(fd.get(), path, bytes);
  if (s.ok()) s = fsync_fd(fd.get(), path);
  if (s.ok() && fd.close() != 0) s = fail(errno, path);
  if (!s.ok()) {
    // Still open if the write or sync failed; after a failed close it is already -1.
    if (fd.get() >= 0) fd.close();
    (void)remove_file(path);
  }
  return s;
}

// Creates the target complete or not at all and does not overwrite. Both names must be on one file
// system. The temporary is opened with Truncate, so a leftover from an earlier run is simply
// reused.
PlaceResult create_file_whole(const fs::path& target, const fs::path& temporary, std::string_view bytes) {
  PlaceResult r;
  if (Status s = write_file(temporary, bytes, Create::Truncate); !s.ok()) {
    (void)remove_file(temporary);
    r.status = s;
    return r;
  }
  int e = injected(Op::Link, target);
  // A hard link fails with EEXIST when the target exists, in one step, where a rename would
  // replace it.
  if (e == 0 && ::link(temporary.c_str(), target.c_str()) != 0) e = errno;
  if (e != 0) {
    (void)remove_file(temporary);
    r.status = fail(e, target);
    return r;
  }
  r.placed = true;
  // A temporary name left behind here is harmless: readers look only at the target.
  (void)remove_file(temporary);
  // The target exists even if this sync fails, so callers must look at placed as well as status.
  r.status = sync_dir(folder_of(target));
  return r;
}

// Readers see either the old content or the new, because the rename swaps them in one step. The
// data is synced before the rename; otherwise a crash could leave the new name with incomplete
// content.
Status replace_file_whole(const fs::path& target, const fs::path& temporary, std::string_view bytes) {
  Status s = write_file(temporary, bytes, Create::Truncate);
  if (s.ok()) s = files::rename(temporary, target);
  if (!s.ok()) {
    (void)remove_file(temporary);
    return s;
  }
  // The temporary no longer exists here. An error now means the replacement has happened but may
  // not survive a crash.
  return sync_dir(folder_of(target));
}

// For a file that something else has written; a read-only descriptor is enough for fsync on Linux.
Status sync_file(const fs::path& path) {
  if (int e = injected(Op::Create, path)) return fail(e, path);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno, path);
  QX_TRY(fsync_fd(fd.get(), path));
  if (fd.close() != 0) return fail(errno, path);
  return {};
}

Status set_mode(const fs::path& path, unsigned mode) {
  if (int e = injected(Op::SetMode, path)) return fail(e, path);
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) return fail(errno, path);
  return {};
}

Status sync_dir(const fs::path& dir) {
  if (int e = injected(Op::SyncDir, dir)) return fail(e, dir);
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno, dir);
  // Some file systems cannot sync a folder and answer EINVAL; that is not treated as a failure.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail(errno, dir);
  return {};
}

// Replaces an existing file at `to`; rename_no_replace is the variant that refuses. An error names
// `from` only.
Status rename(const fs::path& from, const fs::path& to) {
  if (int e = injected(Op::Rename, from)) return fail(e, from);
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno, from);
  return {};
}

Status remove_file(const fs::path& path) {
  if (int e = injected(Op::Remove, path)) return fail(e, path);
  if (::unlink(path.c_str()) != 0) return fail(errno, path);
  return {};
}

// Returns true if it removed the file and false if there was none, whereas remove_file reports a
// missing file as an error.
Result<bool> remove_file_if_present(const fs::path& path) {
  if (int e = injected(Op::Remove, path)) return fail(e, path);
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return fail(errno, path);
}

Status remove_dir(const fs::path& path) {
  if (int e = injected(Op::RemoveDir, path)) return fail(e, path);
  if (::rmdir(path.c_str()) != 0) return fail(errno, path);
  return {};
}

Status make_dir(const fs::path& path, bool existing_ok) {
  if (int e = injected(Op::MakeDir, path)) return fail(e, path);
  if (::mkdir(path.c_str(), 0700) != 0) {
    // Saved at once, because the stat below may overwrite errno.
    int err = errno;
    if (err == EEXIST && existing_ok) {
      struct stat st {};
      // With existing_ok a folder already there, or a link to one, counts as success; a file of
      // that name still gives EEXIST.
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    }
    return fail(err, path);
  }
  return {};
}

// Climbs until it meets an existing folder, then creates the missing ones from the top. For /a/b/c
// with only /a present it collects /a/b/c and /a/b and makes them in reverse. An existing
// non-folder on the way stops it before anything is created.
Status make_dirs(const fs::path& path) {
  std::vector<fs::path> missing;
  for (fs::path p = path; !p.empty(); p = p.parent_path()) {
    QX_ASSIGN(auto info, files::status(p));
    if (info) {
      if (info->kind != Kind::Directory) return fail(ENOTDIR, p);
      break;
    }
    missing.push_back(p);
    // The root is its own parent; without this test the climb would not end.
    if (p == p.parent_path()) break;
  }
  // existing_ok is true because another process may create a folder in between, and because a path
  // with a trailing slash yields the same folder twice.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) QX_TRY(make_dir(*it, true));
  return {};
}

// Holds the whole file in memory and refuses an existing target. Large files are better copied in
// steps with OutFile::copy_from.
Status copy_file(const fs::path& from, const fs::path& to) {
  QX_ASSIGN(std::string bytes, read_file(from));
  return write_file(to, bytes, Create::New);
}

// Every name of an open folder stream but "." and "..", closing it on every path out.
static Result<std::vector<std::string>> read_names(DIR* d, const fs::path& dir) {
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno that was cleared before
    // tells them apart.
    errno = 0;
    dirent* entry = ::readdir(d);
    if (entry == nullptr) {
      int err = errno;
      ::closedir(d);
      if (err != 0) return fail(err, dir);
      return names;
    }
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
}

Result<std::vector<std::string>> list_dir(const fs::path& dir) {
  if (int e = injected(Op::List, dir)) return fail(e, dir);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return fail(errno, dir);
  return read_names(d, dir);
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
OpenDescriptor::OpenDescriptor(OpenDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OpenDescriptor& OpenDescriptor::operator=(OpenDescriptor&& other) noexcept {
  // Without this test, assigning an object to itself would close the descriptor it is about to
  // keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

OpenDescriptor::~OpenDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Status OpenDescriptor::seek(std::int64_t offset, int whence) {
  if (::lseek(fd_, offset, whence) < 0) return fail(errno, path_);
  return {};
}

Result<std::uint64_t> OpenDescriptor::tell() {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return fail(errno, path_);
  return static_cast<std::uint64_t>(at);
}

// Later calls work relative to the open descriptor, so they reach this same folder even if its
// path is renamed or replaced. path_ serves only for messages and the fault hook.
Result<Folder> Folder::open(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(errno, path);
  return Folder(fd, path);
}

// Describes a link itself, like link_status. The name must be a single component: an absolute one
// would make the system ignore the folder's descriptor.
Result<std::optional<Info>> Folder::entry_status(const std::string& name) const {
  const fs::path path = path_ / name;
  if (int e = injected(Op::Stat, path)) return fail(e, path);
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<Info>{};
    return fail(errno, path);
  }
  return std::optional<Info>(info_of(st));
}

// O_NOFOLLOW refuses a link, so walking down a tree entry by entry does not leave it through one.
Result<Folder> Folder::open_entry(const std::string& name) const {
  const fs::path path = path_ / name;
  int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(errno, path);
  return Folder(fd, path);
}

Result<std::vector<std::string>> Folder::names() const {
  if (int e = injected(Op::List, path_)) return fail(e, path_);
  // fdopendir takes the descriptor over: give it a copy, read from the start.
  int copy = ::dup(fd_);
  if (copy < 0) return fail(errno, path_);
  DIR* d = ::fdopendir(copy);
  // fdopendir takes the descriptor only when it succeeds; on failure the copy is still ours to
  // close, and errno is saved before that. The copy shares its read position with fd_, hence the
  // rewind for repeated calls.
  if (d == nullptr) {
    int err = errno;
    ::close(copy);
    return fail(err, path_);
  }
  ::rewinddir(d);
  return read_names(d, path_);
}

Status Folder::remove_file(const std::string& name) const {
  const fs::path path = path_ / name;
  if (int e = injected(Op::Remove, path)) return fail(e, path);
  // With flags 0 this removes files and links but refuses folders; remove_dir passes AT_REMOVEDIR,
  // which takes only empty folders.
  if (::unlinkat(fd_, name.c_str(), 0) != 0) return fail(errno, path);
  return {};
}

Status Folder::remove_dir(const std::string& name) const {
  const fs::path path = path_ / name;
  if (int e = injected(Op::RemoveDir, path)) return fail(e, path);
  if (::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) != 0) return fail(errno, path);
  return {};
}

Status link_file(const fs::path& from, const fs::path& to) {
  if (int e = injected(Op::Link, to)) return fail(e, to);
  if (::link(from.c_str(), to.c_str()) != 0) return fail(errno, to);
  return {};
}

Status rename_no_replace(const fs::path& from, const fs::path& to) {
  if (int e = injected(Op::Rename, from)) return fail(e, from);
  // The kernel checks and renames in one step, so nothing can appear at `to` in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  // Some file systems (older network and FUSE mounts) lack the flag. Check,
  // then rename: a plain rename would silently replace an empty folder or a
  // file at `to`. The gap between the two is the best such a system offers.
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return fail(err, from);
  struct stat st {};
  // lstat, so that even a link pointing nowhere counts as occupying the name.
  if (::lstat(to.c_str(), &st) == 0) return fail(EEXIST, to);
  if (errno != ENOENT) return fail(errno, to);
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno, from);
  return {};
}

Result<OutFile> OutFile::create(const fs::path& path, Create mode) {
  if (int e = injected(Op::Create, path)) return fail(e, path);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Create::New ? O_EXCL : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return fail(errno, path);
  return OutFile(fd, path);
}

Status OutFile::write(std::string_view bytes) {
  // After close() fd_ is -1, and a late write gets a clear EBADF.
  if (fd_ < 0) return fail(EBADF, path_);
  return write_all(fd_, path_, bytes);
}

// Does not move the write position, so it can fill in an earlier part, such as a header, between
// calls of write(). Bytes skipped beyond the end read as zeros.
Status OutFile::write_at(std::uint64_t offset, std::string_view bytes) {
  if (fd_ < 0) return fail(EBADF, path_);
  if (int e = injected(Op::Write, path_)) {
    std::string_view half = bytes.substr(0, bytes.size() / 2);
    [[maybe_unused]] ssize_t n = ::pwrite(fd_, half.data(), half.size(), static_cast<off_t>(offset));
    return fail(e, path_);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno, path_);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// One read and the full write of what it got. It does not ask the fault hook, because copy_from
// has already done so for the whole step.
Result<std::size_t> OutFile::copy_through(InFile& source, std::size_t max_bytes, std::span<char> buffer) {
  // Reading into an empty buffer returns 0, which the caller would take for the end of the source.
  if (buffer.empty()) return fail(EINVAL, path_);
  QX_ASSIGN(std::size_t n, read_some(source.fd_, source.path_, buffer.data(), std::min(max_bytes, buffer.size())));
  QX_TRY(write_every_byte(fd_, path_, std::string_view(buffer.data(), n)));
  return n;
}

// Copies one step and returns its size; the caller repeats until 0. A step may be smaller than
// max_bytes without being the last. The kernel copies directly where it can, and otherwise the
// bytes go through buffer.
Result<std::size_t> OutFile::copy_from(InFile& source, std::size_t max_bytes, std::span<char> buffer) {
  if (fd_ < 0) return fail(EBADF, path_);
  if (source.fd_ < 0) return fail(EBADF, source.path_);
  if (int e = injected(Op::Read, source.path_)) return fail(e, source.path_);
  if (int e = injected(Op::Write, path_)) {
    // What a crash in the middle of the copy would leave.
    (void)copy_through(source, std::max<std::size_t>(std::min(max_bytes, buffer.size()) / 2, 1), buffer);
    return fail(e, path_);
  }
  while (!kernel_copy_refused_) {
    // With null offsets the call uses and moves both files' own positions, so a later switch to
    // read and write goes on at the right byte.
    const ssize_t n = ::copy_file_range(source.fd_, nullptr, fd_, nullptr, max_bytes, 0);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      // The end of the source, or a file system that copies nothing without
      // saying so: a plain read tells them apart.
      QX_ASSIGN(std::size_t copied, copy_through(source, max_bytes, buffer));
      // The read found data where the kernel reported none, so the kernel's answer cannot be used
      // as the end. The flag stays set for this OutFile, and later steps go straight to the
      // buffer.
      if (copied > 0) kernel_copy_refused_ = true;
      return copied;
    }
    if (errno == EINTR) continue;
    // These codes mean that the kernel cannot copy between these two files, so the buffer is
    // tried. Others, such as a full disk, are real failures.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return fail(errno, path_);
    kernel_copy_refused_ = true;
  }
  return copy_through(source, max_bytes, buffer);
}

Status OutFile::seek(std::int64_t offset, int whence) {
  // A seek counts as part of writing for the fault hook.
  if (int e = injected(Op::Write, path_)) return fail(e, path_);
  return OpenDescriptor::seek(offset, whence);
}

Status OutFile::sync() { return fsync_fd(fd_, path_); }

Status OutFile::close() {
  // Set to -1 before the result is known, so the destructor does not close the number again even
  // when close fails.
  int rc = ::close(std::exchange(fd_, -1));
  if (rc != 0) return fail(errno, path_);
  return {};
}

Result<InFile> InFile::open(const fs::path& path, ErrorKind not_regular) {
  if (int e = injected(Op::Read, path)) return fail(e, path);
  QX_ASSIGN(int fd, open_regular(path, not_regular));
  return InFile(fd, path);
}

// May return fewer bytes than asked; 0 is the end. Callers that need an exact amount must repeat.
Result<std::size_t> InFile::read(char* data, std::size_t size) {
  if (int e = injected(Op::Read, path_)) return fail(e, path_);
  for (;;) {
    ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(errno, path_);
  }
}

// Leaves the read position alone, so it can be mixed with read(). An offset at or past the end
// returns 0.
Result<std::size_t> InFile::read_at(std::uint64_t offset, char* data, std::size_t size) {
  if (int e = injected(Op::Read, path_)) return fail(e, path_);
  for (;;) {
    ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(errno, path_);
  }
}


// Asks the descriptor, not the path, so it is the size of the opened file even if the path has
// been replaced, and the position does not move.
Result<std::uint64_t> InFile::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(errno, path_);
  return static_cast<std::uint64_t>(st.st_size);
}

// Replaces only the last extension: "a.tar.gz" with "zip" gives "a.tar.zip". A missing dot is
// added, and a name without an extension gets one.
fs::path with_extension(const fs::path& path, std::string_view extension) {
  fs::path p = path;
  p.replace_extension(std::string(extension));
  return p;
}

namespace {

std::mutex g_space_mutex;
SpaceProbe g_space_probe;

// One background thread removes discarded trees, in the order they came. It is
// started on first use and joined when the process ends.
class Discarder {
 public:
  // The worker empties the queue before it stops, so ending the process waits for the removals
  // still pending.
  ~Discarder() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void add(fs::path path) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(path));
    ++queued_;
    // Started with the lock held, so two callers cannot both start it; the new thread waits for
    // the lock until add returns.
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    cv_.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    // Waits only for what was queued before the call: with 5 queued and 3 done it waits for 5, and
    // trees added later do not prolong it.
    const std::uint64_t target = queued_;
    cv_.wait(lock, [&] { return done_ >= target; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // The empty queue is tested, not stopping_, so entries queued before the stop are still
      // removed.
      if (queue_.empty()) return;  // stopping, nothing left
      fs::path path = std::move(queue_.front());
      queue_.pop_front();
      // Removing a tree can take long; without the lock, add() and wait() are not held up
      // meanwhile.
      lock.unlock();
      std::error_code ec;  // what cannot be removed stays for the start-up sweep
      fs::remove_all(path, ec);
      lock.lock();
      // Counted even if the removal failed, or wait() would never return.
      ++done_;
      cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<fs::path> queue_;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

// Built on first use and destroyed at exit, where the destructor joins the thread.
Discarder& discarder() {
  static Discarder d;
  return d;
}

}  // namespace

// Flushes the whole file system that holds the path, which can replace many single syncs after a
// large number of files was written.
Status sync_file_system(const fs::path& path) {
  if (int e = injected(Op::Sync, path)) return fail(e, path);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno, path);
  if (::syncfs(fd.get()) != 0) return fail(errno, path);
  return {};
}

void set_space_probe(SpaceProbe probe) {
  std::lock_guard lock(g_space_mutex);
  g_space_probe = std::move(probe);
}

Result<std::uint64_t> available_space(const fs::path& path) {
  if (int e = injected(Op::Stat, path)) return fail(e, path);
  {
    std::lock_guard lock(g_space_mutex);
    // The probe may give an answer or decline with an empty one, and then the real file system is
    // asked. It runs under the lock, so it must not call set_space_probe.
    if (g_space_probe)
      if (auto answer = g_space_probe(path)) return *answer;
  }
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return fail(errno, path);
  // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
  // of f_frsize: 1000 blocks of 4096 give 4096000 bytes.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

// Frees the name at once and leaves the slow removal to the background thread. The new name is in
// the same parent folder, so the rename moves no data, and the UUID keeps it from meeting an
// earlier discarded tree.
void discard_tree(const fs::path& path) {
  if (path.empty()) return;
  fs::path target = path;
  const fs::path aside = path.parent_path() / (std::string(kDiscardedPrefix) + new_uuid_v4());
  if (::rename(path.c_str(), aside.c_str()) == 0) {
    // Nothing there means nothing to do. After any other rename failure the tree is queued under
    // its own name, which then stays taken until the worker reaches it.
    target = aside;
  } else if (errno == ENOENT) {
    return;
  }
  discarder().add(std::move(target));
}

void wait_for_discards() { discarder().wait(); }

}  // namespace tavrilo::files
