#include "backup/archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "base/file_system.h"

namespace tavrilo::backup {

namespace {

// An entry is deflated in pieces, each on any thread of the pool. A piece after
// the first starts from the 32 KiB before it (Deflate's window) as its
// dictionary, and every piece but the last ends with a sync flush, so the
// pieces join into one Deflate stream. An entry of one piece is the plain
// stream earlier backups held.
constexpr std::size_t kDeflatePiece = kDeflatePieceBytes;
constexpr std::size_t kDeflateWindow = 32 << 10;
// The bytes read but not yet written, input and output of every piece counted
// (a small piece as kSmallPieceCost): the writer's memory whatever the entries.
constexpr std::size_t kBytesInFlight = 32 << 20;
constexpr std::size_t kSmallPieceCost = 64 << 10;
constexpr std::size_t kFullPieceCost = 2 * (kDeflatePiece + kDeflateWindow);
constexpr unsigned kMaxDeflateThreads = 8;
// Small entries are gathered into writes of about this size.
constexpr std::size_t kWriteGather = 1 << 20;
// The parameters every backup has been written with (libzip's for level 6).
constexpr int kDeflateLevel = 6;
constexpr int kDeflateMemLevel = 9;

// The fixed fields of every entry.
constexpr std::uint16_t kVersionNeeded = 20;          // Deflate
constexpr std::uint16_t kVersionNeededZip64 = 45;     // a ZIP64 record
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 63;  // Unix, ZIP 6.3
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kZipDosTime = 0x0000;  // 00:00:00
constexpr std::uint16_t kZipDosDate = 0x0021;  // 1980-01-01
constexpr std::uint32_t kUnixFile0644 = 0100644u << 16;
constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kZip64EndRecordSize = 56;

// Room for a piece's Deflate bytes: the worst case of stored blocks, a sync
// flush's empty block and the final block's bits.
std::size_t piece_bound(std::size_t n) { return n + (n >> 12) + (n >> 14) + (n >> 25) + 64; }

// The most Deflate bytes an entry of `size` bytes can take: its pieces' bounds.
std::uint64_t deflated_bound(std::uint64_t size) {
  return size + (size >> 12) + (size >> 14) + (size >> 25) + 64 * (size / kDeflatePieceBytes + 1);
}

// A name of printable ASCII (tab and line ends included) is written as it is;
// any other is flagged as UTF-8.
bool is_plain_ascii_name(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t';
  });
}

bool is_utf8_name(std::string_view name) {
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t i = 0;
  while (i < name.size()) {
    const unsigned char c = s[i];
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > name.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

void zip_le16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void zip_le32(std::string& out, std::uint32_t v) {
  zip_le16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  zip_le16(out, static_cast<std::uint16_t>(v >> 16));
}

void zip_le64(std::string& out, std::uint64_t v) {
  zip_le32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
  zip_le32(out, static_cast<std::uint32_t>(v >> 32));
}

// One piece of an entry: read by the writer, deflated by a worker.
struct DeflatePiece {
  std::size_t entry = 0;
  bool first = false;
  bool last = false;
  std::string input;        // the dictionary (the window before the piece), then the piece
  std::size_t window = 0;   // how much of `input` is the dictionary
  std::string output;       // the piece's Deflate bytes
  std::uint32_t crc = 0;    // CRC-32 of the piece (without the dictionary)
  std::optional<AppError> failure;
  std::atomic<bool> done{false};
  std::size_t cost = 0;

  std::size_t size() const { return input.size() - window; }
};

// One raw Deflate stream of the backup's parameters, reset for every piece.
class PieceDeflater {
 public:
  PieceDeflater() {
    ready_ = deflateInit2(&z_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kDeflateMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~PieceDeflater() {
    if (ready_) deflateEnd(&z_);
  }
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  // Never throws: a failure stays with the piece.
  void run(DeflatePiece& piece) noexcept {
    try {
      if (auto failed = deflate_piece(piece)) piece.failure = std::move(failed);
    } catch (const std::exception& ex) {
      piece.failure = AppError(ErrorKind::Operation, ex.what());
    }
  }

 private:
  std::optional<AppError> deflate_piece(DeflatePiece& piece) {
    if (!ready_) return AppError::zip("cannot start Deflate");
    if (deflateReset(&z_) != Z_OK) return AppError::zip("cannot reset Deflate");
    auto* in = reinterpret_cast<Bytef*>(piece.input.data());
    const std::size_t n = piece.size();
    if (piece.window > 0 && deflateSetDictionary(&z_, in, static_cast<uInt>(piece.window)) != Z_OK)
      return AppError::zip("cannot set Deflate's dictionary");
    piece.crc = static_cast<std::uint32_t>(crc32_z(0, in + piece.window, n));
    // Sized by the writer (piece_bound), grown here only should Deflate exceed it.
    if (piece.output.size() < 64) piece.output.resize(64);
    z_.next_in = in + piece.window;
    z_.avail_in = static_cast<uInt>(n);
    const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t produced = 0;
    for (;;) {
      z_.next_out = reinterpret_cast<Bytef*>(piece.output.data()) + produced;
      z_.avail_out = static_cast<uInt>(piece.output.size() - produced);
      const int rc = deflate(&z_, flush);
      produced = piece.output.size() - z_.avail_out;
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK && rc != Z_BUF_ERROR) return AppError::zip("Deflate failed");
      if (!piece.last && z_.avail_in == 0 && z_.avail_out > 0) break;
      if (z_.avail_out != 0) return AppError::zip("Deflate made no progress");
      piece.output.resize(piece.output.size() * 2);
    }
    piece.output.resize(produced);
    return std::nullopt;
  }

  z_stream z_{};
  bool ready_ = false;
};

// The threads that deflate pieces, in any order; the writer waits for them in
// its own. With no thread started (the system refused), pieces are deflated
// where they are handed in.
class DeflatePool {
 public:
  explicit DeflatePool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::exception&) {
        break;  // the threads started so far do the work
      }
    }
  }
  ~DeflatePool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  DeflatePool(const DeflatePool&) = delete;
  DeflatePool& operator=(const DeflatePool&) = delete;

  void submit(DeflatePiece& piece) {
    if (threads_.empty()) {
      if (!inline_) inline_.emplace();
      inline_->run(piece);
      piece.done.store(true, std::memory_order_release);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&piece);
    }
    wake_.notify_one();
  }

  void wait(const DeflatePiece& piece) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return piece.done.load(std::memory_order_acquire); });
  }

 private:
  void work() {
    PieceDeflater deflater;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      DeflatePiece* piece = queue_.front();
      queue_.pop_front();
      lock.unlock();
      deflater.run(*piece);
      lock.lock();
      piece->done.store(true, std::memory_order_release);
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<DeflatePiece*> queue_;
  bool stopping_ = false;
  std::optional<PieceDeflater> inline_;
  std::vector<std::thread> threads_;
};

}  // namespace

struct ArchiveWriter::Entry {
  std::string name;
  std::uint64_t size = 0;
  // A file entry.
  fs::path source;
  EntryDigest* digest = nullptr;
  // A generated one.
  std::function<std::string()> make;
};

namespace {

using Entry = ArchiveWriter::Entry;

// One run of close(): the entries read and hashed in order on the calling
// thread, their pieces deflated by the pool, and written back in order with
// the central directory after them. Every file operation is the caller's
// thread's, through the file-system seam.
class ArchiveRun {
 public:
  ArchiveRun(const std::vector<std::unique_ptr<Entry>>& entries, const ZipLimits& limits, files::OutFile& out,
             unsigned threads)
      : entries_(entries), limits_(limits), out_(out), pool_(threads) {}

  Status run() {
    for (;;) {
      while (!pieces_.empty() && pieces_.front()->done.load(std::memory_order_acquire)) QX_TRY(write_front());
      const bool more = next_entry_ < entries_.size();
      if (more && (pieces_.empty() || in_flight_ + kFullPieceCost <= kBytesInFlight)) {
        QX_TRY(read_piece());
        continue;
      }
      if (pieces_.empty()) break;
      pool_.wait(*pieces_.front());
    }
    return finish();
  }

 private:
  struct Written {
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    bool zip64_sizes = false;  // the sizes are in a ZIP64 field, local and central
  };

  Status open_entry(const Entry& e) {
    seen_ = 0;
    sha_ = Sha256();
    window_.clear();
    if (!e.source.empty()) {
      QX_ASSIGN(files::InFile file, files::InFile::open(e.source));
      file_.emplace(std::move(file));
    } else {
      generated_ = e.make ? e.make() : std::string();
      generated_at_ = 0;
      if (generated_.size() != e.size) return AppError::zip("generated entry changed its size: " + e.name);
    }
    return {};
  }

  std::unique_ptr<DeflatePiece> new_piece(bool large) {
    if (large && !spare_.empty()) {
      auto piece = std::move(spare_.back());
      spare_.pop_back();
      piece->failure.reset();
      piece->done.store(false, std::memory_order_relaxed);
      return piece;
    }
    return std::make_unique<DeflatePiece>();
  }

  // Reads the next piece of the current entry (opening it first) and hands it
  // to the pool; the entry's digest is complete once its last piece is read.
  Status read_piece() {
    const Entry& e = *entries_[next_entry_];
    const bool first = !entry_open_;
    if (first) {
      QX_TRY(open_entry(e));
      entry_open_ = true;
    }
    const std::uint64_t announced_left = e.size > seen_ ? e.size - seen_ : 0;
    // The piece that should be the last reads on to the end of the file, to
    // see whether the file holds more than announced.
    const bool expect_last = announced_left <= kDeflatePiece;
    const std::size_t want = file_ ? (expect_last ? static_cast<std::size_t>(announced_left) + 1 : kDeflatePiece)
                                   : static_cast<std::size_t>(std::min<std::uint64_t>(announced_left, kDeflatePiece));
    auto piece = new_piece(want >= kDeflatePiece / 2);
    piece->entry = next_entry_;
    piece->first = first;
    piece->window = window_.size();
    piece->input.assign(window_);
    piece->input.resize(piece->window + want);
    char* into = piece->input.data() + piece->window;
    std::size_t filled = 0;
    bool at_end = false;
    if (file_) {
      while (filled < want) {
        QX_ASSIGN(std::size_t n, file_->read(into + filled, want - filled));
        if (n == 0) {
          at_end = true;
          break;
        }
        filled += n;
      }
      if (seen_ + filled > e.size) {
        // A document saved in place since the store was checked: its row no
        // longer describes it, and the backup must fail.
        if (e.digest != nullptr) e.digest->grew = true;
        return AppError(ErrorKind::BackupInvalid);
      }
    } else {
      std::memcpy(into, generated_.data() + generated_at_, want);
      generated_at_ += want;
      filled = want;
      at_end = generated_at_ == generated_.size();
    }
    piece->input.resize(piece->window + filled);
    sha_.update(std::string_view(into, filled));
    seen_ += filled;
    piece->last = at_end;
    if (at_end) {
      if (e.digest != nullptr) {
        e.digest->size = seen_;
        e.digest->sha256 = sha_.hex();
      }
      file_.reset();
      std::string().swap(generated_);
      entry_open_ = false;
      ++next_entry_;
    } else {
      const std::size_t keep = std::min(kDeflateWindow, piece->input.size());
      window_.assign(piece->input, piece->input.size() - keep, keep);
    }
    // Every buffer of a piece is allocated here, on one thread, and reused
    // for the next full-size piece: the workers allocate nothing.
    piece->output.resize(piece_bound(filled));
    piece->cost = std::max(kSmallPieceCost, piece->input.capacity() + piece->output.capacity());
    in_flight_ += piece->cost;
    pool_.submit(*piece);
    pieces_.push_back(std::move(piece));
    return {};
  }

  Status write_front() {
    std::unique_ptr<DeflatePiece> piece = std::move(pieces_.front());
    pieces_.pop_front();
    in_flight_ -= piece->cost;
    if (piece->failure) return *piece->failure;
    const Entry& e = *entries_[piece->entry];
    const std::uint16_t flags = is_plain_ascii_name(e.name) ? 0 : kFlagUtf8;
    const std::size_t n = piece->size();
    if (piece->first) {
      current_ = Written{};
      current_.offset = at_;
      current_.crc = piece->crc;
    } else {
      current_.crc = static_cast<std::uint32_t>(crc32_combine(current_.crc, piece->crc, static_cast<z_off_t>(n)));
    }
    current_.compressed += piece->output.size();
    current_.size += n;
    if (piece->first) {
      // An entry of one piece is complete now; a longer one has its sizes and
      // CRC filled in once its last piece is written, into the fields chosen
      // here from the most its announced size can deflate to.
      current_.zip64_sizes = piece->last ? !sizes_fit(current_.size, current_.compressed)
                                         : !sizes_fit(e.size, deflated_bound(e.size));
      QX_TRY(put(local_header(e, flags, piece->last ? current_ : Written{.zip64_sizes = current_.zip64_sizes})));
    }
    QX_TRY(put(piece->output));
    if (piece->last) {
      if (!current_.zip64_sizes && !sizes_fit(current_.size, current_.compressed))
        return AppError::zip("the entry " + e.name + " deflated past the size its header was written for");
      if (!piece->first) {
        const std::string header = local_header(e, flags, current_);
        // The CRC and the sizes: in the fixed fields, or in the ZIP64 field after the name.
        QX_TRY(patch(current_.offset + 14, current_.zip64_sizes ? std::string_view(header).substr(14)
                                                                : std::string_view(header).substr(14, 12)));
      }
      const bool zip64_offset = current_.offset > limits_.offset;
      std::string extra;
      if (current_.zip64_sizes || zip64_offset) {
        zip_le16(extra, kZip64ExtraId);
        zip_le16(extra, static_cast<std::uint16_t>(8 * ((current_.zip64_sizes ? 2 : 0) + (zip64_offset ? 1 : 0))));
        if (current_.zip64_sizes) {
          zip_le64(extra, current_.size);
          zip_le64(extra, current_.compressed);
        }
        if (zip64_offset) zip_le64(extra, current_.offset);
      }
      zip_le32(central_, 0x02014b50u);
      zip_le16(central_, kVersionMadeBy);
      zip_le16(central_, extra.empty() ? kVersionNeeded : kVersionNeededZip64);
      zip_le16(central_, flags);
      zip_le16(central_, kMethodDeflate);
      zip_le16(central_, kZipDosTime);
      zip_le16(central_, kZipDosDate);
      put_sizes(central_, current_);
      zip_le16(central_, static_cast<std::uint16_t>(e.name.size()));
      zip_le16(central_, static_cast<std::uint16_t>(extra.size()));
      zip_le16(central_, 0);  // comment
      zip_le16(central_, 0);  // disk
      zip_le16(central_, 0);  // internal attributes
      zip_le32(central_, kUnixFile0644);
      zip_le32(central_, zip64_offset ? kZip64Marker32 : static_cast<std::uint32_t>(current_.offset));
      central_ += e.name;
      central_ += extra;
      ++written_entries_;
    }
    if (piece->input.capacity() >= kDeflatePiece && spare_.size() < kBytesInFlight / kFullPieceCost)
      spare_.push_back(std::move(piece));
    return {};
  }

  bool sizes_fit(std::uint64_t size, std::uint64_t compressed) const {
    return size <= limits_.entry_size && compressed <= limits_.entry_size;
  }

  // A local header with the sizes and CRC of `w` (zeros while unknown); with
  // ZIP64 sizes both fixed fields are marked and the ZIP64 field holds them.
  static std::string local_header(const Entry& e, std::uint16_t flags, const Written& w) {
    std::string header;
    zip_le32(header, 0x04034b50u);
    zip_le16(header, w.zip64_sizes ? kVersionNeededZip64 : kVersionNeeded);
    zip_le16(header, flags);
    zip_le16(header, kMethodDeflate);
    zip_le16(header, kZipDosTime);
    zip_le16(header, kZipDosDate);
    put_sizes(header, w);
    zip_le16(header, static_cast<std::uint16_t>(e.name.size()));
    zip_le16(header, w.zip64_sizes ? 20 : 0);
    header += e.name;
    if (w.zip64_sizes) {
      zip_le16(header, kZip64ExtraId);
      zip_le16(header, 16);
      zip_le64(header, w.size);
      zip_le64(header, w.compressed);
    }
    return header;
  }

  static void put_sizes(std::string& out, const Written& w) {
    zip_le32(out, w.crc);
    zip_le32(out, w.zip64_sizes ? kZip64Marker32 : static_cast<std::uint32_t>(w.compressed));
    zip_le32(out, w.zip64_sizes ? kZip64Marker32 : static_cast<std::uint32_t>(w.size));
  }

  Status finish() {
    const std::uint64_t directory_at = at_;
    const std::uint64_t directory_size = central_.size();
    const std::uint64_t count = written_entries_;
    const bool count_fits = count <= limits_.entries;
    const bool size_fits = directory_size <= limits_.offset;
    const bool at_fits = directory_at <= limits_.offset;
    QX_TRY(put(central_));
    if (!count_fits || !size_fits || !at_fits) {
      const std::uint64_t record_at = at_;
      std::string zip64;
      zip_le32(zip64, 0x06064b50u);
      zip_le64(zip64, kZip64EndRecordSize - 12);  // the record after this field
      zip_le16(zip64, kVersionMadeBy);
      zip_le16(zip64, kVersionNeededZip64);
      zip_le32(zip64, 0);  // this disk
      zip_le32(zip64, 0);  // the directory's disk
      zip_le64(zip64, count);
      zip_le64(zip64, count);
      zip_le64(zip64, directory_size);
      zip_le64(zip64, directory_at);
      zip_le32(zip64, 0x07064b50u);
      zip_le32(zip64, 0);  // the disk of the ZIP64 record
      zip_le64(zip64, record_at);
      zip_le32(zip64, 1);  // disks in all
      QX_TRY(put(zip64));
    }
    std::string end;
    zip_le32(end, 0x06054b50u);
    zip_le16(end, 0);  // this disk
    zip_le16(end, 0);  // the directory's disk
    zip_le16(end, count_fits ? static_cast<std::uint16_t>(count) : kZip64Marker16);
    zip_le16(end, count_fits ? static_cast<std::uint16_t>(count) : kZip64Marker16);
    zip_le32(end, size_fits ? static_cast<std::uint32_t>(directory_size) : kZip64Marker32);
    zip_le32(end, at_fits ? static_cast<std::uint32_t>(directory_at) : kZip64Marker32);
    zip_le16(end, 0);  // no comment
    QX_TRY(put(end));
    return flush();
  }
  Status put(std::string_view bytes) {
    if (pending_.size() + bytes.size() > kWriteGather) QX_TRY(flush());
    if (bytes.size() >= kWriteGather) {
      QX_TRY(out_.write(bytes));
      flushed_ += bytes.size();
    } else {
      pending_.append(bytes);
    }
    at_ += bytes.size();
    return {};
  }

  Status flush() {
    if (pending_.empty()) return {};
    QX_TRY(out_.write(pending_));
    flushed_ += pending_.size();
    pending_.clear();
    return {};
  }

  // Rewrites bytes already put: in the gathered bytes, or in the file.
  Status patch(std::uint64_t offset, std::string_view bytes) {
    if (offset < flushed_) {
      const auto in_file = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), flushed_ - offset));
      QX_TRY(out_.write_at(offset, bytes.substr(0, in_file)));
      offset += in_file;
      bytes.remove_prefix(in_file);
    }
    if (!bytes.empty()) std::memcpy(pending_.data() + (offset - flushed_), bytes.data(), bytes.size());
    return {};
  }

  const std::vector<std::unique_ptr<Entry>>& entries_;
  const ZipLimits limits_;
  files::OutFile& out_;

  // Reading.
  std::size_t next_entry_ = 0;
  bool entry_open_ = false;
  std::optional<files::InFile> file_;
  std::string generated_;
  std::size_t generated_at_ = 0;
  std::uint64_t seen_ = 0;
  Sha256 sha_;
  std::string window_;  // the last 32 KiB of the entry's piece before

  // Writing.
  std::uint64_t at_ = 0;       // the archive's size so far, gathered bytes included
  std::uint64_t flushed_ = 0;  // of which in the file
  std::string pending_;
  Written current_;
  std::string central_;
  std::size_t written_entries_ = 0;

  // Pieces read and not yet written, in the archive's order; the pool is
  // declared after them, so its threads stop before the pieces go.
  std::deque<std::unique_ptr<DeflatePiece>> pieces_;
  std::vector<std::unique_ptr<DeflatePiece>> spare_;  // written full-size pieces, their buffers kept for reuse
  std::size_t in_flight_ = 0;
  DeflatePool pool_;
};

}  // namespace

ArchiveWriter::ArchiveWriter(fs::path path, ZipLimits limits) : path_(std::move(path)), limits_(limits) {}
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

Status ArchiveWriter::close() {
  std::unordered_set<std::string_view> names;
  std::uint64_t pieces = 0;
  for (const auto& e : entries_) {
    if (e->name.size() > 0xFFFF || !is_utf8_name(e->name))
      return AppError::zip("the entry name is not a UTF-8 name: " + e->name);
    if (!names.insert(e->name).second) return AppError::zip("the entry " + e->name + " is in the archive twice");
    pieces += e->size / kDeflatePiece + 1;
  }
  const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(
      pieces, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDeflateThreads)));

  QX_ASSIGN(files::OutFile out, files::OutFile::create(path_, files::Create::New));
  Status written;
  try {
    ArchiveRun run(entries_, limits_, out, threads);
    written = run.run();
  } catch (const std::exception& ex) {
    written = AppError(ErrorKind::Operation, ex.what());
  }
  if (written.ok()) written = out.sync();
  if (written.ok()) written = out.close();
  if (!written.ok()) {
    // Nothing half-written stays behind.
    (void)out.close();
    (void)files::remove_file(path_);
    return written;
  }
  return {};
}

}  // namespace tavrilo::backup
