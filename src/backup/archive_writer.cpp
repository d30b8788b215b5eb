#include "backup/archive_writer.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/file_system.h"

namespace tavrilo::backup {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

// Deflate's worst case for incompressible input (zlib's deflateBound) plus the
// local header, data and central directory record of one entry.
std::uint64_t entry_bound(std::uint64_t size, std::size_t name_size) {
  return size + (size >> 12) + (size >> 14) + (size >> 25) + 64 + 30 + 46 + 2 * name_size;
}

}  // namespace

struct ArchiveWriter::Entry {
  std::string name;
  std::uint64_t size = 0;
  // A file entry.
  fs::path source;
  EntryDigest* digest = nullptr;
  // A generated one.
  std::function<std::string()> make;

  // While libzip reads it.
  std::optional<files::InFile> file;
  std::string read_ahead;  // large reads from the file, handed to libzip in its smaller pieces
  std::size_t ahead_at = 0;
  std::string bytes;
  std::size_t offset = 0;
  Sha256 sha;
  std::uint64_t seen = 0;
  zip_error_t error{};
  std::optional<AppError> failure;
};

namespace {

using Entry = ArchiveWriter::Entry;

zip_int64_t set_error(zip_error_t* error, int zip_code, int sys) {
  zip_error_set(error, zip_code, sys);
  return -1;
}

zip_int64_t entry_command(Entry* e, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      e->seen = 0;
      e->offset = 0;
      e->read_ahead.clear();
      e->ahead_at = 0;
      e->sha = Sha256();
      if (!e->source.empty()) {
        auto opened = files::InFile::open(e->source);
        if (!opened.ok()) {
          e->failure = opened.error();
          return set_error(&e->error, ZIP_ER_OPEN, EIO);
        }
        e->file.emplace(std::move(opened).value());
      } else if (e->make) {
        e->bytes = e->make();
        if (e->bytes.size() != e->size) {
          e->failure = AppError::zip("generated entry changed its size: " + e->name);
          return set_error(&e->error, ZIP_ER_INCONS, 0);
        }
      }
      return 0;
    case ZIP_SOURCE_READ: {
      char* out = static_cast<char*>(data);
      std::size_t n = 0;
      if (e->file) {
        if (e->ahead_at == e->read_ahead.size()) {
          e->read_ahead.resize(kReadChunk);
          auto got = e->file->read(e->read_ahead.data(), e->read_ahead.size());
          if (!got.ok()) {
            e->failure = got.error();
            return set_error(&e->error, ZIP_ER_READ, EIO);
          }
          e->read_ahead.resize(*got);
          e->ahead_at = 0;
        }
        n = static_cast<std::size_t>(std::min<zip_uint64_t>(len, e->read_ahead.size() - e->ahead_at));
        std::memcpy(out, e->read_ahead.data() + e->ahead_at, n);
        e->ahead_at += n;
        if (e->seen + n > e->size) {
          // A document saved in place since the store was checked: its row no
          // longer describes it, and the backup must fail.
          if (e->digest != nullptr) e->digest->grew = true;
          e->failure = AppError(ErrorKind::BackupInvalid);
          return set_error(&e->error, ZIP_ER_INCONS, 0);
        }
      } else {
        n = static_cast<std::size_t>(std::min<zip_uint64_t>(len, e->bytes.size() - e->offset));
        std::memcpy(out, e->bytes.data() + e->offset, n);
        e->offset += n;
      }
      e->sha.update(std::string_view(out, n));
      e->seen += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      e->file.reset();
      // Moving an empty string in would keep the old buffer's capacity: swap,
      // so each document's read buffer is freed as soon as it is archived.
      std::string().swap(e->read_ahead);
      e->ahead_at = 0;
      if (e->digest != nullptr) {
        e->digest->size = e->seen;
        e->digest->sha256 = e->sha.hex();
      }
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &e->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = e->size;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&e->error, data, len);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      return set_error(&e->error, ZIP_ER_OPNOTSUPP, 0);
  }
}

// The archive's own output: our file-system seam, so faults can be injected and
// the file is created new with mode 0600.
struct Output {
  fs::path path;
  std::optional<files::OutFile> file;
  zip_error_t error{};
  std::optional<AppError> failure;

  zip_int64_t fail(const AppError& e, int zip_code) {
    if (!failure) failure = e;
    return set_error(&error, zip_code, EIO);
  }
};

zip_int64_t output_command(Output* o, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  switch (cmd) {
    case ZIP_SOURCE_STAT:
      // No archive exists yet: libzip starts a new one.
      return set_error(&o->error, ZIP_ER_READ, ENOENT);
    case ZIP_SOURCE_BEGIN_WRITE: {
      auto created = files::OutFile::create(o->path, files::Create::New);
      if (!created.ok()) return o->fail(created.error(), ZIP_ER_OPEN);
      o->file.emplace(std::move(created).value());
      return 0;
    }
    case ZIP_SOURCE_WRITE: {
      Status s = o->file->write(std::string_view(static_cast<const char*>(data), len));
      if (!s.ok()) return o->fail(s.error(), ZIP_ER_WRITE);
      return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &o->error);
      if (args == nullptr) return -1;
      Status s = o->file->seek(args->offset, args->whence);
      if (!s.ok()) return o->fail(s.error(), ZIP_ER_SEEK);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      auto at = o->file->tell();
      if (!at.ok()) return o->fail(at.error(), ZIP_ER_TELL);
      return static_cast<zip_int64_t>(*at);
    }
    case ZIP_SOURCE_COMMIT_WRITE: {
      Status s = o->file->sync();
      if (s.ok()) s = o->file->close();
      o->file.reset();
      if (!s.ok()) return o->fail(s.error(), ZIP_ER_WRITE);
      return 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
      if (o->file) {
        o->file.reset();
        (void)files::remove_file(o->path);
      }
      return 0;
    case ZIP_SOURCE_REMOVE:
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&o->error, data, len);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_STAT, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                                            ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_ERROR,
                                            ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                            ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, -1);
    default:
      return set_error(&o->error, ZIP_ER_OPNOTSUPP, 0);
  }
}

// No exception may cross libzip's C frames: an allocation failure becomes a
// failed source, and the archive fails with "OPERATION_FAILED".
zip_int64_t entry_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* e = static_cast<Entry*>(userdata);
  try {
    return entry_command(e, data, len, cmd);
  } catch (const std::exception& ex) {
    e->failure = AppError(ErrorKind::Operation, ex.what());
    return set_error(&e->error, ZIP_ER_MEMORY, 0);
  }
}

zip_int64_t output_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* o = static_cast<Output*>(userdata);
  try {
    return output_command(o, data, len, cmd);
  } catch (const std::exception& ex) {
    if (!o->failure) o->failure = AppError(ErrorKind::Operation, ex.what());
    return set_error(&o->error, ZIP_ER_MEMORY, 0);
  }
}

std::string zip_text(zip_t* za) {
  const char* text = za != nullptr ? zip_strerror(za) : nullptr;
  return text != nullptr ? text : "archive error";
}

}  // namespace

ArchiveWriter::ArchiveWriter(fs::path path) : path_(std::move(path)) {}
ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::add_file(std::string name, fs::path source, std::uint64_t size, EntryDigest* digest) {
  auto e = std::make_unique<Entry>();
  e->name = std::move(name);
  e->source = std::move(source);
  e->size = size;
  e->digest = digest;
  entries_.push_back(std::move(e));
}

void ArchiveWriter::add_generated(std::string name, std::uint64_t size, std::function<std::string()> make) {
  auto e = std::make_unique<Entry>();
  e->name = std::move(name);
  e->size = size;
  e->make = std::move(make);
  entries_.push_back(std::move(e));
}

void ArchiveWriter::add_bytes(std::string name, std::string bytes) {
  const std::uint64_t size = bytes.size();
  add_generated(std::move(name), size, [b = std::move(bytes)] { return b; });
}

Status ArchiveWriter::check_limits() const {
  if (entries_.size() > kMaxEntries)
    return AppError::zip("the backup would hold " + std::to_string(entries_.size()) + " entries, more than " +
                         std::to_string(kMaxEntries) + " without ZIP64");
  std::uint64_t total = 22;
  for (const auto& e : entries_) {
    if (e->size > kMaxEntryBytes)
      return AppError::zip("the entry " + e->name + " holds " + std::to_string(e->size) +
                           " bytes, more than a ZIP entry without ZIP64 can hold");
    total += entry_bound(e->size, e->name.size());
  }
  if (total >= 0xFFFFFFFFull)
    return AppError::zip("the backup's archive could reach " + std::to_string(total) +
                         " bytes, more than 4 GiB without ZIP64");
  return {};
}

Status ArchiveWriter::close() {
  QX_TRY(check_limits());
  Output out;
  out.path = path_;
  zip_error_init(&out.error);
  for (auto& e : entries_) zip_error_init(&e->error);
  zip_error_t open_error;
  zip_error_init(&open_error);
  zip_source_t* out_src = zip_source_function_create(output_callback, &out, &open_error);
  if (out_src == nullptr) return AppError::zip("cannot start the archive");
  zip_t* za = zip_open_from_source(out_src, ZIP_CREATE | ZIP_TRUNCATE, &open_error);
  if (za == nullptr) {
    zip_source_free(out_src);
    std::string text = zip_error_strerror(&open_error);
    zip_error_fini(&open_error);
    return AppError::zip("cannot start the archive: " + text);
  }
  zip_error_fini(&open_error);

  auto discard = [&](AppError error) -> Status {
    zip_discard(za);
    return error;
  };
  for (auto& e : entries_) {
    zip_source_t* src = zip_source_function(za, entry_callback, e.get());
    if (src == nullptr) return discard(AppError::zip(zip_text(za)));
    zip_int64_t index = zip_file_add(za, e->name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      return discard(AppError::zip(zip_text(za)));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 6) != 0 || zip_file_set_dostime(za, i, 0x0000, 0x0021, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
      return discard(AppError::zip(zip_text(za)));
  }
  if (zip_close(za) != 0) {
    std::string text = zip_text(za);
    zip_discard(za);
    // A rolled-back write has removed its file; make sure of it.
    if (files::exists(path_)) (void)files::remove_file(path_);
    for (auto& e : entries_)
      if (e->failure) return *e->failure;
    if (out.failure) return *out.failure;
    return AppError::zip(text);
  }
  return {};
}

}  // namespace tavrilo::backup
