#include "backup/reader.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "base/file_system.h"
#include "base/strict_json.h"
#include "backup/store_check.h"
#include "services/vault/crypto.h"
#include "backup/zip_handles.h"

namespace tavrilo::backup {

namespace {

// A valid envelope without its ciphertext is well under a kilobyte.
constexpr std::size_t kMaxSkeleton = 1 << 20;
// manifest.json and checksums.json are read whole; the checksums of 100,000
// documents take about 13 MiB.
constexpr std::size_t kMaxSmallEntry = 64 << 20;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Receives the ciphertext's text while the envelope is scanned.
class CipherSink {
 public:
  virtual ~CipherSink() = default;
  // Everything of the file before the text (the envelope's prefix).
  virtual void begin(std::string_view prefix) = 0;
  virtual void data(std::string_view text) = 0;
};

struct Scan {
  std::string skeleton;  // the file with the ciphertext's text left out
  bool cipher_found = false;
  bool malformed = false;  // an escape inside the ciphertext, a second one, or too much text around it
  std::uint64_t cipher_offset = 0;
  std::uint64_t cipher_size = 0;
};

// One pass over the file: the top-level object's keys are followed, and the
// string value of "ciphertext" is handed to the sink instead of being kept.
Result<Scan> scan_envelope(files::InFile& file, CipherSink* sink) {
  Scan scan;
  std::string buffer(kZipChunk, '\0');
  int depth = 0;
  bool in_string = false, escape = false;
  bool expect_key = false, in_key = false, value_next = false, in_cipher = false;
  std::string key, last_key;
  std::uint64_t offset = 0;
  for (;;) {
    QX_ASSIGN(std::size_t n, file.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    std::size_t kept_from = 0;
    auto flush_kept = [&](std::size_t to) {
      if (to > kept_from) scan.skeleton.append(buffer.data() + kept_from, to - kept_from);
      kept_from = to;
    };
    for (std::size_t i = 0; i < n; ++i) {
      if (in_cipher) {
        // Gigabytes of Base64 text: look for its closing quote, and for an
        // escape before it, a memchr at a time rather than a byte at a time.
        const char* at = buffer.data() + i;
        const auto* quote = static_cast<const char*>(std::memchr(at, '"', n - i));
        const std::size_t upto = quote == nullptr ? n - i : static_cast<std::size_t>(quote - at);
        if (std::memchr(at, '\\', upto) != nullptr) scan.malformed = true;
        i += upto;
        if (quote == nullptr) break;
        // The text of this chunk up to the closing quote.
        if (i > kept_from && sink != nullptr) sink->data(std::string_view(buffer.data() + kept_from, i - kept_from));
        scan.cipher_size = offset + i - scan.cipher_offset;
        kept_from = i;
        in_cipher = false;
        in_string = false;
        continue;
      }
      const char c = buffer[i];
      if (in_string) {
        if (escape) {
          escape = false;
        } else if (c == '\\') {
          escape = true;
        } else if (c == '"') {
          in_string = false;
          if (in_key) {
            in_key = false;
            last_key = key;
          }
          continue;
        }
        if (in_key) key.push_back(c);
        continue;
      }
      if (is_json_space(c)) continue;
      if (c == '"') {
        in_string = true;
        if (depth == 1 && expect_key) {
          in_key = true;
          expect_key = false;
          key.clear();
        } else if (depth == 1 && value_next && last_key == "ciphertext") {
          if (scan.cipher_found) {
            scan.malformed = true;
          } else {
            scan.cipher_found = true;
            in_cipher = true;
            flush_kept(i + 1);
            scan.cipher_offset = offset + i + 1;
            if (sink != nullptr) sink->begin(scan.skeleton);
          }
        }
        value_next = false;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
        expect_key = depth == 1 && c == '{';
        value_next = false;
      } else if (c == '}' || c == ']') {
        --depth;
      } else if (c == ':' && depth == 1) {
        value_next = true;
      } else if (c == ',' && depth == 1) {
        expect_key = true;
      } else {
        value_next = false;
      }
    }
    if (in_cipher) {
      if (n > kept_from && sink != nullptr) sink->data(std::string_view(buffer.data() + kept_from, n - kept_from));
    } else {
      flush_kept(n);
    }
    if (scan.skeleton.size() > kMaxSkeleton) scan.malformed = true;
    if (scan.malformed) break;
    offset += n;
  }
  return scan;
}

Result<BackupEnvelope> envelope_from_text(std::string_view text) {
  auto value = parse_strict_json(text);
  if (!value) return ErrorKind::BackupInvalid;
  return envelope_from_json(*value);
}

// Decodes, decrypts and stores the ciphertext as it streams past; the last 16
// decoded bytes are held back as the tag.
class Decryptor final : public CipherSink {
 public:
  Decryptor(const DataKey* current_key, const BackupCredential& credential, fs::path plain_path)
      : current_key_(current_key), credential_(credential), plain_path_(std::move(plain_path)) {}

  // Called with the prefix when the scan reaches the ciphertext; if the header
  // and nonce are already known (the ciphertext is last, as written) the
  // archive is decrypted in the same pass.
  void begin(std::string_view prefix) override {
    std::string closed(prefix);
    closed += "\"}";
    auto envelope = envelope_from_text(closed);
    if (envelope.ok()) start(*envelope);
  }

  void start(const BackupEnvelope& envelope) {
    started_ = true;
    auto nonce = base64_decode(envelope.nonce);
    if (!nonce || nonce->size() != kNonceSize) {
      corrupted_ = true;
      return;
    }
    auto key = data_key_for(envelope.security);
    if (!key.ok()) {
      credential_error_ = key.error();
      return;
    }
    data_key_ = *key;
    auto file = files::OutFile::create(plain_path_, files::Create::New);
    if (!file.ok()) {
      io_error_ = file.error();
      return;
    }
    out_.emplace(std::move(file).value());
    std::array<std::uint8_t, kNonceSize> n{};
    std::copy(nonce->begin(), nonce->end(), n.begin());
    DataKey bkey = backup_key(*data_key_);
    aead_.emplace(bkey, n, backup_header_aad(envelope.version, envelope.security, envelope.nonce));
  }

  void data(std::string_view text) override {
    // Before the header is known the text is read again in a second pass.
    if (!started_ || corrupted_) return;
    if (!b64_.update(text, held_)) {
      corrupted_ = true;
      return;
    }
    consume();
  }

  void finish() {
    if (corrupted_) return;
    if (!b64_.finish(held_)) {
      corrupted_ = true;
      return;
    }
    consume();
  }

  bool started() const { return started_; }
  bool corrupted() const { return corrupted_; }
  const std::optional<AppError>& credential_error() const { return credential_error_; }
  const std::optional<AppError>& io_error() const { return io_error_; }
  bool decrypting() const { return aead_.has_value(); }

  // After finish(): whether the tag holds; the plaintext file is then closed.
  Result<bool> verify() {
    if (held_.size() != kTagSize) return false;
    std::array<std::uint8_t, kTagSize> tag{};
    std::memcpy(tag.data(), held_.data(), kTagSize);
    if (!aead_->verify(tag)) return false;
    QX_TRY(out_->close());
    out_.reset();
    return true;
  }
  DataKey take_key() { return *data_key_; }

 private:
  Result<DataKey> data_key_for(const SecurityFile& header) {
    using Kind = BackupCredential::Kind;
    switch (credential_.kind) {
      case Kind::VaultKey:
        if (current_key_ == nullptr) return ErrorKind::BackupKeyMismatch;
        return *current_key_;
      case Kind::RecoveryKey: {
        WrappingKey kek = derive_recovery_kek(credential_.secret.str());
        auto key = open_envelope(kek, header.recovery_envelope);
        if (!key.ok()) return ErrorKind::InvalidRecovery;
        return key;
      }
      case Kind::Password: {
        auto salt = base64_decode(header.salt);
        if (!salt) return ErrorKind::BackupInvalid;
        auto derived = derive_key(credential_.secret.str(), *salt, header.memory_kib, header.iterations,
                                  header.parallelism);
        if (!derived.ok()) return ErrorKind::InvalidPassword;
        auto key = open_envelope(*derived, header.password_envelope);
        if (!key.ok()) return ErrorKind::InvalidPassword;
        return key;
      }
    }
    return ErrorKind::Operation;
  }

  void consume() {
    if (!aead_ || io_error_) {
      held_.clear();
      return;
    }
    if (held_.size() <= kTagSize) return;
    const std::size_t ready = held_.size() - kTagSize;
    auto* bytes = reinterpret_cast<std::uint8_t*>(held_.data());
    aead_->decrypt(std::span<std::uint8_t>(bytes, ready));
    Status s = out_->write(std::string_view(held_.data(), ready));
    if (!s.ok()) io_error_ = s.error();
    held_.erase(0, ready);
  }

  const DataKey* current_key_;
  const BackupCredential& credential_;
  fs::path plain_path_;
  bool started_ = false;
  bool corrupted_ = false;
  std::optional<AppError> credential_error_;
  std::optional<AppError> io_error_;
  std::optional<DataKey> data_key_;
  std::optional<AeadStream> aead_;
  std::optional<files::OutFile> out_;
  Base64Decoder b64_;
  std::string held_;  // decoded bytes not decrypted yet: the last 16 may be the tag
};

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) { return le16(p) | (static_cast<std::uint32_t>(le16(p + 2)) << 16); }
std::uint64_t le64(const unsigned char* p) { return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32); }

Status read_archive_bytes(files::InFile& file, const fs::path& archive, std::uint64_t at, std::string& into) {
  std::size_t got = 0;
  while (got < into.size()) {
    QX_ASSIGN(std::size_t n, file.read_at(at + got, into.data() + got, into.size() - got));
    if (n == 0) return AppError::io(archive.string() + ": shorter than its size");
    got += n;
  }
  return {};
}

// The end of central directory record, checked on the raw bytes (libzip alone
// would accept bytes after it), with the ZIP64 record and locator before it
// when an archive has them: the locator right before the end record, the
// ZIP64 record right before the locator, one disk, and the end record's fields
// either equal to the ZIP64 record's or marked as held there. Answers the
// number of entries the directory holds.
Result<std::uint64_t> read_end_record(const fs::path& archive) {
  auto file = files::InFile::open(archive);
  if (!file.ok()) return file.error();
  QX_ASSIGN(std::uint64_t size, file->size());
  if (size < 4) return ErrorKind::BackupInvalid;
  const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, 22 + 65535));
  std::string tail(tail_size, '\0');
  QX_TRY(read_archive_bytes(*file, archive, size - tail_size, tail));
  const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
  for (std::size_t i = tail_size - 4 + 1; i-- > 0;) {
    if (!(t[i] == 0x50 && t[i + 1] == 0x4B && t[i + 2] == 0x05 && t[i + 3] == 0x06)) continue;
    if (i + 22 > tail_size) return ErrorKind::BackupInvalid;
    const unsigned char* r = t + i;
    if (le16(r + 4) != 0 || le16(r + 6) != 0 || le16(r + 8) != le16(r + 10)) return ErrorKind::BackupInvalid;
    if (i + 22 + le16(r + 20) != tail_size) return ErrorKind::BackupInvalid;
    const std::uint64_t end_at = size - tail_size + i;
    if (end_at < 20) return std::uint64_t{le16(r + 10)};
    std::string locator(20, '\0');
    QX_TRY(read_archive_bytes(*file, archive, end_at - 20, locator));
    const auto* l = reinterpret_cast<const unsigned char*>(locator.data());
    if (le32(l) != 0x07064b50u) return std::uint64_t{le16(r + 10)};
    const std::uint64_t record_at = le64(l + 8);
    if (le32(l + 4) != 0 || le32(l + 16) != 1 || record_at > end_at - 20 || end_at - 20 - record_at < 56)
      return ErrorKind::BackupInvalid;
    std::string record(56, '\0');
    QX_TRY(read_archive_bytes(*file, archive, record_at, record));
    const auto* z = reinterpret_cast<const unsigned char*>(record.data());
    if (le32(z) != 0x06064b50u || le64(z + 4) != end_at - 20 - record_at - 12 || le32(z + 16) != 0 ||
        le32(z + 20) != 0 || le64(z + 24) != le64(z + 32))
      return ErrorKind::BackupInvalid;
    const std::uint64_t entries = le64(z + 32), directory_size = le64(z + 40), directory_at = le64(z + 48);
    if ((le16(r + 10) != 0xFFFF && le16(r + 10) != entries) ||
        (le32(r + 12) != 0xFFFFFFFFu && le32(r + 12) != directory_size) ||
        (le32(r + 16) != 0xFFFFFFFFu && le32(r + 16) != directory_at) || directory_at > record_at ||
        record_at - directory_at != directory_size)
      return ErrorKind::BackupInvalid;
    return entries;
  }
  return ErrorKind::BackupInvalid;
}

// Streams one entry's content to `sink`; an `Io` error when it cannot be read whole.
template <class Sink>
Status read_entry(zip_t* za, zip_uint64_t index, const std::string& name, Sink&& sink) {
  ZipFileHandle f(zip_fopen_index(za, index, 0));
  if (!f) return AppError::io(name + ": " + zip_strerror(za));
  std::string buffer(kZipChunk, '\0');
  for (;;) {
    zip_int64_t n = zip_fread(f.get(), buffer.data(), buffer.size());
    if (n < 0) return AppError::io(name + ": " + zip_file_strerror(f.get()));
    if (n == 0) return {};
    QX_TRY(sink(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
  }
}

// checksums.json names every payload entry, a hundred thousand at a large
// office: read into JSON of sorted keys under parse_strict_json's rules (no
// byte-order mark, no NUL byte, no key twice in an object). An ordered object
// finds each key by a linear search, which made reading it quadratic.
std::optional<nlohmann::json> parse_strict_checksums(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::set<std::string>> keys;  // one set per open object
  bool duplicate = false;
  auto callback = [&](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::object_start) {
      keys.emplace_back();
    } else if (event == nlohmann::json::parse_event_t::object_end) {
      if (!keys.empty()) keys.pop_back();
    } else if (event == nlohmann::json::parse_event_t::key) {
      if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) duplicate = true;
    }
    return true;
  };
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded() || duplicate) return std::nullopt;
  return value;
}

Result<std::string> read_small_entry(zip_t* za, zip_uint64_t index, const std::string& name) {
  std::string text;
  QX_TRY(read_entry(za, index, name, [&](std::string_view piece) -> Status {
    if (text.size() + piece.size() > kMaxSmallEntry) return ErrorKind::BackupInvalid;
    text.append(piece);
    return {};
  }));
  // Must be UTF-8 text.
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t c = s[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) return AppError::io(name + ": not UTF-8");
    for (std::size_t k = 1; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return AppError::io(name + ": not UTF-8");
    i += len;
  }
  return text;
}

}  // namespace

OpenedBackup::OpenedBackup(OpenedBackup&& other) noexcept
    : archive(std::exchange(other.archive, {})),
      security(std::move(other.security)),
      data_key(other.data_key),
      envelope_version(other.envelope_version) {}

OpenedBackup& OpenedBackup::operator=(OpenedBackup&& other) noexcept {
  if (this != &other) {
    if (!archive.empty()) (void)files::remove_file(archive);
    archive = std::exchange(other.archive, {});
    security = std::move(other.security);
    data_key = other.data_key;
    envelope_version = other.envelope_version;
  }
  return *this;
}

OpenedBackup::~OpenedBackup() {
  if (!archive.empty()) (void)files::remove_file(archive);
}

Result<BackupEnvelope> parse_backup_envelope(const fs::path& path) {
  // A FIFO, a socket or a device picked as a backup is no backup file.
  auto file = files::InFile::open(path, ErrorKind::BackupInvalid);
  if (!file.ok()) return file.error();
  QX_ASSIGN(Scan scan, scan_envelope(*file, nullptr));
  if (scan.malformed) return ErrorKind::BackupInvalid;
  return envelope_from_text(scan.skeleton);
}

Result<OpenedBackup> open_backup(const fs::path& path, const DataKey* current_key, const BackupCredential& credential,
                                 const fs::path& work_dir) {
  auto file = files::InFile::open(path, ErrorKind::BackupInvalid);
  if (!file.ok()) return file.error();
  const fs::path plain = work_dir / (".backup-" + new_uuid_v4() + ".open");
  struct Cleanup {
    fs::path path;
    bool keep = false;
    ~Cleanup() {
      if (!keep && files::exists(path)) (void)files::remove_file(path);
    }
  } cleanup{plain};

  Decryptor decryptor(current_key, credential, plain);
  QX_ASSIGN(Scan scan, scan_envelope(*file, &decryptor));
  if (scan.malformed) return ErrorKind::BackupInvalid;
  QX_ASSIGN(BackupEnvelope envelope, envelope_from_text(scan.skeleton));
  if (!decryptor.started()) {
    // The ciphertext came before the header or nonce: read its text a second time.
    decryptor.start(envelope);
    std::string buffer(kZipChunk, '\0');
    std::uint64_t done = 0;
    while (done < scan.cipher_size && !decryptor.corrupted()) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), scan.cipher_size - done));
      QX_ASSIGN(std::size_t n, file->read_at(scan.cipher_offset + done, buffer.data(), want));
      if (n == 0) return AppError::io(path.string() + ": shorter than its size");
      decryptor.data(std::string_view(buffer.data(), n));
      done += n;
    }
  }
  decryptor.finish();
  if (decryptor.corrupted()) return ErrorKind::BackupInvalid;
  if (decryptor.credential_error()) return *decryptor.credential_error();
  if (decryptor.io_error()) return *decryptor.io_error();
  QX_ASSIGN(bool authentic, decryptor.verify());
  if (!authentic) {
    return credential.kind == BackupCredential::Kind::VaultKey ? ErrorKind::BackupKeyMismatch
                                                               : ErrorKind::BackupInvalid;
  }
  OpenedBackup opened;
  opened.archive = plain;
  opened.security = envelope.security;
  opened.data_key = decryptor.take_key();
  opened.envelope_version = envelope.version;
  cleanup.keep = true;
  return opened;
}

namespace {

Result<CheckedArchive> check_archive(const fs::path& archive, std::uint8_t expected_format_version, bool hash_payload) {
  QX_ASSIGN(std::uint64_t entries, read_end_record(archive));
  int error = 0;
  ZipHandle za(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!za) return ErrorKind::BackupInvalid;
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != entries) return ErrorKind::BackupInvalid;

  std::unordered_set<std::string> names;
  std::map<std::string, zip_uint64_t> payload;  // byte order of the names
  std::optional<zip_uint64_t> manifest_index, checksums_index;
  std::uint64_t attachment_count = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    if (zip_stat_index(za.get(), i, 0, &st) != 0) return ErrorKind::BackupInvalid;
    // Entries this program cannot read are damage, not a failure to read: the
    // writer never encrypts at the ZIP level and only deflates.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE)
      return ErrorKind::BackupInvalid;
    if ((st.valid & ZIP_STAT_COMP_METHOD) != 0 && zip_compression_method_supported(st.comp_method, 0) == 0)
      return ErrorKind::BackupInvalid;
    const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
    if (raw == nullptr) return ErrorKind::BackupInvalid;
    std::string name = raw;
    if (!names.insert(name).second) return ErrorKind::BackupInvalid;
    if (name.ends_with('/') || name.ends_with('\\')) return ErrorKind::BackupInvalid;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za.get(), i, 0, &opsys, &attributes) != 0) return ErrorKind::BackupInvalid;
    if (opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0xA000u) == 0xA000u) return ErrorKind::BackupInvalid;
    if (name == "database.sqlite") {
      payload.emplace(name, i);
    } else if (name.starts_with("attachments/")) {
      if (!is_stored_document_name(std::string_view(name).substr(12))) return ErrorKind::BackupInvalid;
      payload.emplace(name, i);
      ++attachment_count;
    } else if (name == "manifest.json") {
      manifest_index = i;
    } else if (name == "checksums.json") {
      checksums_index = i;
    } else {
      return ErrorKind::BackupInvalid;
    }
  }
  if (!payload.contains("database.sqlite") || !manifest_index || !checksums_index) return ErrorKind::BackupInvalid;

  QX_ASSIGN(std::string manifest_text, read_small_entry(za.get(), *manifest_index, "manifest.json"));
  auto manifest = parse_backup_manifest(manifest_text);
  if (!manifest.ok()) return ErrorKind::BackupInvalid;
  if (!manifest->database_encrypted || manifest->format_version != expected_format_version ||
      manifest->schema_version < 1)
    return ErrorKind::BackupInvalid;
  if (manifest->schema_version > kMaxSchemaVersion) return ErrorKind::BackupNewerVersion;
  if (manifest->managed_document_count != attachment_count) return ErrorKind::BackupInvalid;

  QX_ASSIGN(std::string checksums_text, read_small_entry(za.get(), *checksums_index, "checksums.json"));
  auto checksums = parse_strict_checksums(checksums_text);
  if (!checksums || !checksums->is_object() || checksums->size() != payload.size()) return ErrorKind::BackupInvalid;
  CheckedArchive checked;
  checked.manifest = *manifest;
  for (const auto& [name, index] : payload) {
    auto it = checksums->find(name);
    if (it == checksums->end() || !it->is_string()) return ErrorKind::BackupInvalid;
    checked.checksums.emplace(name, it->get<std::string>());
    if (!hash_payload) continue;
    Sha256 sha;
    QX_TRY(read_entry(za.get(), index, name, [&](std::string_view piece) -> Status {
      sha.update(piece);
      return {};
    }));
    if (sha.hex() != it->get<std::string>()) return ErrorKind::BackupInvalid;
  }
  return checked;
}

}  // namespace

Status validate_backup_archive(const fs::path& archive, std::uint8_t expected_format_version) {
  QX_TRY(check_archive(archive, expected_format_version, true));
  return {};
}

Result<CheckedArchive> check_backup_archive_layout(const fs::path& archive, std::uint8_t expected_format_version) {
  return check_archive(archive, expected_format_version, false);
}

Status check_integrity(db::Connection& connection) {
  auto st = connection.prepare("PRAGMA integrity_check");
  if (!st.ok()) return ErrorKind::BackupInvalid;
  auto row = st->step();
  if (!row.ok() || !*row || st->column_text(0) != "ok") return ErrorKind::BackupInvalid;
  return {};
}

}  // namespace tavrilo::backup
