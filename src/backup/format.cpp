/*
 * Builds and parses the parts of a backup file and supplies the streaming cipher and Base64 that
 * carry its archive. When sealing, bytes go through AeadStream::encrypt and then Base64Encoder,
 * and the text belongs between envelope_prefix and kEnvelopeSuffix; opening goes through
 * Base64Decoder and then AeadStream::decrypt. The stream classes keep state between calls, so
 * pieces must arrive in order and the closing call comes last. Decryption hands out plaintext
 * before the tag is known, so callers must not rely on it until verify answers true.
 */
#include "backup/format.h"

#include <algorithm>
#include <cstring>

#include <openssl/evp.h>

#include "base/stored_json.h"
#include "base/strict_json.h"
#include "services/vault/crypto.h"

namespace tavrilo::backup {

namespace {

// Low byte first whatever the machine's byte order: 300 becomes 2C 01 00 00.
void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length in front keeps neighbouring fields apart: "ab","c" and "a","bc" give different bytes.
// A field must be shorter than 4 GiB for its length to fit.
void put_field(std::string& out, std::string_view bytes) {
  put_le32(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
}

// False both for text that is not valid Base64 and for a wrong decoded length.
bool decodes_to(std::string_view text, std::size_t size) {
  auto bytes = base64_decode(text);
  return bytes && bytes->size() == size;
}

}  // namespace

// Hashes 32 key bytes and the 35 label bytes, 67 in all, with no separator; none is needed because
// both lengths are fixed.
DataKey backup_key(const DataKey& data_key) {
  std::array<std::uint8_t, 32 + kBackupKeyLabel.size()> input{};
  std::memcpy(input.data(), data_key.bytes().data(), 32);
  std::memcpy(input.data() + 32, kBackupKeyLabel.data(), kBackupKeyLabel.size());
  std::array<std::uint8_t, DataKey::kSize> digest{};
  crypto_hash_sha256(digest.data(), input.data(), input.size());
  DataKey key(digest);
  // Both buffers hold key material. The key is built from the digest before the digest is wiped.
  wipe(input.data(), input.size());
  wipe(digest.data(), digest.size());
  return key;
}

// Label, a NUL, the version byte, then ten length-prefixed fields with numbers as decimal text.
// Order and form are part of the format: any change makes the tag of existing backups fail. Base64
// fields are bound as text, not decoded, so reader and writer must pass them exactly as the
// envelope carries them.
std::string backup_header_aad(std::uint8_t version, const SecurityFile& header, std::string_view nonce_text) {
  std::string out(kHeaderAadLabel);
  out.push_back('\0');
  out.push_back(static_cast<char>(version));
  put_field(out, std::to_string(header.version));
  put_field(out, header.salt);
  put_field(out, std::to_string(header.memory_kib));
  put_field(out, std::to_string(header.iterations));
  put_field(out, std::to_string(header.parallelism));
  put_field(out, header.password_envelope.nonce);
  put_field(out, header.password_envelope.ciphertext);
  put_field(out, header.recovery_envelope.nonce);
  put_field(out, header.recovery_envelope.ciphertext);
  put_field(out, nonce_text);
  return out;
}

Status validate_security_header(const SecurityFile& h) {
  // These costs come from the file and reach key derivation before a password can be proved right,
  // so the upper bounds limit the work a file can demand. Memory needs at least 8 KiB per lane
  // (parallelism 4 needs 32) and at most 262144 KiB, which is 256 MiB.
  const bool ok = h.version == 1 && decodes_to(h.salt, 32) && decodes_to(h.password_envelope.nonce, 24) &&
                  decodes_to(h.recovery_envelope.nonce, 24) && decodes_to(h.password_envelope.ciphertext, 48) &&
                  decodes_to(h.recovery_envelope.ciphertext, 48) && h.iterations >= 1 && h.iterations <= 10 &&
                  h.parallelism >= 1 && h.parallelism <= 8 &&
                  static_cast<std::uint64_t>(h.memory_kib) >= 8ull * h.parallelism && h.memory_kib <= 262144;
  if (!ok) return ErrorKind::BackupInvalid;
  return {};
}

std::string envelope_prefix(const BackupEnvelope& envelope) {
  ojson o = ojson::object();
  o["version"] = envelope.version;
  o["security"] = security_file_to_json(envelope.security);
  o["nonce"] = envelope.nonce;
  // Must be the last key set: the ordered object writes it last, so the text ends in an empty
  // string and the closing brace.
  o["ciphertext"] = "";
  std::string text = o.dump();
  // Cuts the final quote and brace, leaving text that ends in "ciphertext":" and is ready for the
  // Base64 to follow.
  text.resize(text.size() - kEnvelopeSuffix.size());
  return text;
}

std::string serialize_backup_envelope(const BackupEnvelope& envelope) {
  std::string text = envelope_prefix(envelope);
  // Appended without JSON escaping, which is correct only because Base64 has no character that
  // needs it.
  text += envelope.ciphertext;
  text += kEnvelopeSuffix;
  return text;
}

Result<BackupEnvelope> envelope_from_json(const ojson& value) {
  if (!value.is_object() || !value.contains("version")) return ErrorKind::BackupInvalid;
  auto version = strict_unsigned(value["version"], 255);
  if (!version || *version != kFormatVersion) return ErrorKind::BackupInvalid;
  // Four members with all four names present leaves no room for an unknown key.
  if (value.size() != 4 || !value.contains("security") || !value.contains("nonce") || !value.contains("ciphertext"))
    return ErrorKind::BackupInvalid;
  if (!value["nonce"].is_string() || !value["ciphertext"].is_string()) return ErrorKind::BackupInvalid;
  auto security = security_file_from_json(value["security"]);
  if (!security.ok()) return ErrorKind::BackupInvalid;
  QX_TRY(validate_security_header(*security));
  BackupEnvelope e;
  e.version = static_cast<std::uint8_t>(*version);
  e.security = std::move(security).value();
  // Only the type is checked here, not that the nonce decodes to 24 bytes; the reader checks that
  // before it decrypts. An empty ciphertext is accepted too, because the reader parses the
  // envelope with that text left out.
  e.nonce = value["nonce"].get<std::string>();
  e.ciphertext = value["ciphertext"].get<std::string>();
  return e;
}

namespace {

// After the header's four keys.
constexpr StoredField<BackupManifest> kBackupManifestFields[] = {
    {"databaseEncrypted", &BackupManifest::database_encrypted},
    {"managedDocumentCount", &BackupManifest::managed_document_count},
};

}  // namespace

std::string serialize_backup_manifest(const BackupManifest& m) {
  return manifest_object<BackupManifest>(kBackupManifestFields, m).dump();
}

Result<BackupManifest> parse_backup_manifest(std::string_view text) {
  auto parsed = parse_strict_json(text);
  if (!parsed) return AppError::json("manifest.json is not JSON");
  static constexpr const char* kKeys[] = {"formatVersion",     "applicationVersion", "schemaVersion",
                                          "createdAt",         "databaseEncrypted",  "managedDocumentCount"};
  // Both accepted forms fill this table in kKeys order, so the type checks below are written once.
  // The pointers refer into `parsed`, which must outlive them.
  const ojson* values[6] = {};
  if (parsed->is_array()) {
    if (parsed->size() != 6) return AppError::json("manifest.json: six values expected");
    for (std::size_t i = 0; i < 6; ++i) values[i] = &(*parsed)[i];
  } else if (parsed->is_object()) {
    for (std::size_t i = 0; i < 6; ++i) {
      auto it = parsed->find(kKeys[i]);
      if (it == parsed->end()) return AppError::json(std::string("manifest.json: missing ") + kKeys[i]);
      values[i] = &*it;
    }
  } else {
    return AppError::json("manifest.json: object expected");
  }
  BackupManifest m;
  // The limit of 255 makes the later cast to one byte lossless.
  auto format = strict_unsigned(*values[0], 255);
  auto count = strict_unsigned(*values[5], UINT64_MAX);
  if (!format || !values[1]->is_string() || !values[2]->is_number_integer() || !values[3]->is_string() ||
      !values[4]->is_boolean() || !count)
    return AppError::json("manifest.json: a value of the wrong type");
  m.format_version = static_cast<std::uint8_t>(*format);
  m.application_version = values[1]->get<std::string>();
  // The JSON library converts an unsigned value without a range check: 9223372036854775808 would
  // turn into a negative schema version.
  if (values[2]->is_number_unsigned() && values[2]->get<std::uint64_t>() > INT64_MAX)
    return AppError::json("manifest.json: schemaVersion out of range");
  m.schema_version = values[2]->get<std::int64_t>();
  m.created_at = values[3]->get<std::string>();
  m.database_encrypted = values[4]->get<bool>();
  m.managed_document_count = *count;
  return m;
}

std::string serialize_backup_checksums(const BackupChecksums& checksums) {
  // Keys sorted as the map sorts them, found without the linear search an
  // ordered object makes for each (quadratic at a hundred thousand documents).
  nlohmann::json o = nlohmann::json::object();
  for (const auto& [name, digest] : checksums) o[name] = digest;
  // Invalid UTF-8 in a name or digest is written as the replacement character; the default handler
  // would throw instead.
  return o.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

namespace {

// The two characters of every 12 bits.
struct Base64Pairs {
  // Entry v sits at 2 * v: 65 is 1 and 1 in six-bit halves, so text[130] and text[131] are "BB".
  std::array<char, 2 * 4096> text{};
  constexpr Base64Pairs() {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < 4096; ++i) {
      text[2 * i] = alphabet[i >> 6];
      text[2 * i + 1] = alphabet[i & 63];
    }
  }
};
constexpr Base64Pairs kBase64Pairs;

// Whole 3-byte groups, by table. The stream's text carries ciphertext, which
// needs no constant-time encoding: libsodium's is ten times slower, and the
// gigabytes of a backup spent most of their sealing in it.
void append_base64_groups(const char* data, std::size_t size, std::string& out) {
  // `size` should be a multiple of 3; a remainder is not encoded, so Base64Encoder keeps it back
  // itself.
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  const std::size_t at = out.size();
  out.resize(at + size / 3 * 4);
  char* text = out.data() + at;
  for (std::size_t i = 0; i + 3 <= size; i += 3, text += 4) {
    // Three bytes make 24 bits, looked up as two halves: "Man" is 4D616E, whose halves 4D6 and 16E
    // give "TW" and "Fu".
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(text, &kBase64Pairs.text[2 * (v >> 12)], 2);
    std::memcpy(text + 2, &kBase64Pairs.text[2 * (v & 0xFFF)], 2);
  }
}

}  // namespace

// Completes the group left by the last call, encodes the whole groups directly from the input and
// keeps the 0 to 2 bytes left over. Padding must not appear mid-stream, so an incomplete group is
// never written here.
void Base64Encoder::update(std::string_view bytes, std::string& out) {
  auto encode = [&out](const char* data, std::size_t size) { append_base64_groups(data, size, out); };
  if (!pending_.empty()) {
    const std::size_t take = std::min(bytes.size(), 3 - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    // The input ran out before the group was full; the bytes wait for the next call or for finish.
    if (pending_.size() < 3) return;
    encode(pending_.data(), 3);
    pending_.clear();
  }
  const std::size_t whole = bytes.size() / 3 * 3;
  encode(bytes.data(), whole);
  pending_.assign(bytes.substr(whole));
}

// Writes the last 1 or 2 bytes as a padded quad ("M" gives "TQ=="), and nothing when the total was
// a multiple of 3. Without this call those bytes are lost.
void Base64Encoder::finish(std::string& out) {
  if (pending_.empty()) return;
  const std::size_t at = out.size();
  const std::size_t len = sodium_base64_encoded_len(pending_.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(at + len);
  sodium_bin2base64(out.data() + at, len, reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The length libsodium reports includes a terminating NUL, which must not end up in the text.
  out.resize(out.size() - 1);
  pending_.clear();
}

namespace {

// Padded quads, the final one of a text: the one-shot decoder's own rules,
// so the stream refuses exactly what it refuses.
bool decode_quads(std::string_view text, std::string& out) {
  if (text.empty()) return true;
  auto bytes = base64_decode(text);
  if (!bytes) return false;
  out.append(bytes->begin(), bytes->end());
  return true;
}

// The standard alphabet's values; 0xFF for every other byte, "=" included.
constexpr std::array<std::uint8_t, 256> kBase64Values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(0xFF);
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}();

// Whole quads without padding, where every text has exactly one decoding.
// libsodium's decoder runs in constant time, which a key needs and a
// ciphertext of gigabytes does not: this one is table-driven and many times
// faster. False, with nothing appended, when a byte is outside the alphabet.
bool decode_unpadded_quads(std::string_view text, std::string& out) {
  // `text` must be a multiple of 4 long, which both calls in Base64Decoder::update ensure.
  const std::size_t at = out.size();
  out.resize(at + text.size() / 4 * 3);
  auto* o = reinterpret_cast<std::uint8_t*>(out.data() + at);
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  // Collects the bits of all values so that the loop needs no branch per character. Valid values
  // stay within 63, while a single 0xFF pushes the result above it.
  std::uint32_t seen = 0;
  for (std::size_t i = 0; i + 4 <= text.size(); i += 4, o += 3) {
    const std::uint32_t a = kBase64Values[in[i]], b = kBase64Values[in[i + 1]], c = kBase64Values[in[i + 2]],
                        d = kBase64Values[in[i + 3]];
    seen |= a | b | c | d;
    // The reverse of the encoder: "TWFu" is 19, 22, 5, 46, which join to 4D616E, the bytes of
    // "Man".
    const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
    o[0] = static_cast<std::uint8_t>(v >> 16);
    o[1] = static_cast<std::uint8_t>(v >> 8);
    o[2] = static_cast<std::uint8_t>(v);
  }
  if (seen > 63) {
    out.resize(at);
    return false;
  }
  return true;
}

}  // namespace

// A failure is final: later calls, finish included, answer false. Output from quads decoded before
// the bad one stays in `out`, so the caller must discard it.
bool Base64Decoder::update(std::string_view text, std::string& out) {
  if (failed_) return false;
  // The last quad is always kept back: only the final one may carry padding.
  if (pending_.size() + text.size() <= 4) {
    pending_.append(text);
    return true;
  }
  if (!pending_.empty()) {
    // May be 0, when a full quad was kept back; the new text then only proves that it was not the
    // last.
    const std::size_t fill = 4 - pending_.size();
    pending_.append(text.substr(0, fill));
    text.remove_prefix(fill);
    // More text follows, so this quad is not the last.
    if (!decode_unpadded_quads(pending_, out)) {
      failed_ = true;
      return false;
    }
    pending_.clear();
  }
  // Subtracting 1 first keeps 1 to 4 characters back: of 8 characters 4 are decoded and 4 kept, of
  // 9 characters 8 are decoded and 1 kept.
  const std::size_t take = text.size() > 4 ? (text.size() - 1) / 4 * 4 : 0;
  if (!decode_unpadded_quads(text.substr(0, take), out)) {
    failed_ = true;
    return false;
  }
  pending_.assign(text.substr(take));
  return true;
}

// Decodes the quad kept back, the one place where padding is accepted. A remainder that is not a
// multiple of 4 means cut-off text; no text at all is valid and decodes to nothing.
bool Base64Decoder::finish(std::string& out) {
  if (failed_ || pending_.size() % 4 != 0) return false;
  const bool ok = decode_quads(pending_, out);
  pending_.clear();
  return ok;
}

// Derives the stream's own key, keys Poly1305 and authenticates the associated data, which
// therefore has to be complete here and cannot be added to later.
AeadStream::AeadStream(const DataKey& key, std::span<const std::uint8_t, kNonceSize> nonce, std::string_view aad) {
  // The first 16 nonce bytes and the key give the subkey; the other 8 go behind four zero bytes to
  // form the 12-byte nonce.
  crypto_core_hchacha20(subkey_.data(), nonce.data(), key.bytes().data(), nullptr);
  std::memcpy(nonce12_.data() + 4, nonce.data() + 16, 8);
  std::array<std::uint8_t, 64> block0{};
  // Block 0 of the key stream is spent on the one-time Poly1305 key, so data starts at block 1.
  // Using it for data as well would expose that key.
  crypto_stream_chacha20_ietf(block0.data(), block0.size(), nonce12_.data(), subkey_.data());
  crypto_onetimeauth_poly1305_init(&poly_, block0.data());
  wipe(block0.data(), block0.size());
  static const unsigned char kZeros[16] = {};
  crypto_onetimeauth_poly1305_update(&poly_, reinterpret_cast<const unsigned char*>(aad.data()), aad.size());
  // Zeros up to the next multiple of 16: 20 bytes of data need 12, and 32 need none. The unsigned
  // subtraction may wrap, but the mask still gives the right count.
  crypto_onetimeauth_poly1305_update(&poly_, kZeros, (0x10 - aad.size()) & 0xF);
  aad_size_ = aad.size();
  // OpenSSL's ChaCha20 takes the block counter (1: block 0 keyed Poly1305) and
  // the 12-byte nonce as one 16-byte IV.
  std::array<std::uint8_t, 16> iv{1, 0, 0, 0};
  std::memcpy(iv.data() + 4, nonce12_.data(), nonce12_.size());
  cipher_.reset(EVP_CIPHER_CTX_new());
  // A failed setup is not an error: without a context xor_stream uses libsodium for everything.
  if (cipher_ && EVP_EncryptInit_ex(cipher_.get(), EVP_chacha20(), nullptr, subkey_.data(), iv.data()) != 1)
    cipher_.reset();
}

void AeadStream::CipherFree::operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }

AeadStream::~AeadStream() {
  wipe(subkey_.data(), subkey_.size());
  wipe(block_.data(), block_.size());
  wipe(&poly_, sizeof poly_);
}

// Encrypts and decrypts alike, since XOR undoes itself. size_ counts the bytes done and alone
// determines the block and the offset in it, so each path must advance it exactly. The 32-bit
// block counter limits one stream to just under 256 GiB.
void AeadStream::xor_stream(std::span<std::uint8_t> bytes) {
  // OpenSSL's vectorised ChaCha20 is several times faster than libsodium's on
  // gigabytes. It refuses a piece only before touching it; from then on (or
  // when it could not be set up) libsodium continues at the same counter.
  while (cipher_ && !bytes.empty()) {
    // OpenSSL takes the length as an int, so larger input goes in pieces of at most 1 GiB.
    const int n = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30));
    int written = 0;
    if (EVP_EncryptUpdate(cipher_.get(), bytes.data(), &written, bytes.data(), n) != 1 || written != n) {
      // Dropped for good: OpenSSL tracks its own position and would be out of step once libsodium
      // has moved on.
      cipher_.reset();
      break;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  if (bytes.empty()) return;
  // The key stream of a partly used block is not kept while OpenSSL runs.
  if (size_ % 64 != 0) {
    // XOR over zeros yields the key stream itself. At size_ 100 this is block 2, and the loop
    // below goes on at its byte 36.
    block_.fill(0);
    crypto_stream_chacha20_ietf_xor_ic(block_.data(), block_.data(), block_.size(), nonce12_.data(),
                                       static_cast<std::uint32_t>(1 + size_ / 64), subkey_.data());
  }
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n && size_ % 64 != 0) {
    bytes[i++] ^= block_[size_ % 64];
    ++size_;
  }
  // Whole blocks go in one call; size_ is a multiple of 64 here, so the counter points at the
  // right block.
  const std::size_t whole = (n - i) / 64 * 64;
  if (whole > 0) {
    crypto_stream_chacha20_ietf_xor_ic(bytes.data() + i, bytes.data() + i, whole, nonce12_.data(),
                                       static_cast<std::uint32_t>(1 + size_ / 64), subkey_.data());
    i += whole;
    size_ += whole;
  }
  // Fewer than 64 bytes remain, starting at the beginning of a block. A later call rebuilds that
  // block and carries on inside it.
  if (i < n) {
    block_.fill(0);
    crypto_stream_chacha20_ietf_xor_ic(block_.data(), block_.data(), block_.size(), nonce12_.data(),
                                       static_cast<std::uint32_t>(1 + size_ / 64), subkey_.data());
    while (i < n) {
      bytes[i++] ^= block_[size_ % 64];
      ++size_;
    }
  }
}

// Poly1305 covers the ciphertext, so the bytes are authenticated after they are encrypted.
void AeadStream::encrypt(std::span<std::uint8_t> bytes) {
  xor_stream(bytes);
  crypto_onetimeauth_poly1305_update(&poly_, bytes.data(), bytes.size());
}

// The work is done in place, so the ciphertext must be authenticated before it is overwritten.
void AeadStream::decrypt(std::span<std::uint8_t> bytes) {
  crypto_onetimeauth_poly1305_update(&poly_, bytes.data(), bytes.size());
  xor_stream(bytes);
}

// Ends the MAC with zero padding for the ciphertext and both lengths as 8 little-endian bytes,
// associated data first. Finalising consumes the Poly1305 state, so nothing may be processed or
// computed after it.
std::array<std::uint8_t, kTagSize> AeadStream::tag() {
  static const unsigned char kZeros[16] = {};
  crypto_onetimeauth_poly1305_update(&poly_, kZeros, (0x10 - size_) & 0xF);
  unsigned char lengths[16];
  for (int i = 0; i < 8; ++i) {
    lengths[i] = static_cast<unsigned char>((aad_size_ >> (8 * i)) & 0xFF);
    lengths[8 + i] = static_cast<unsigned char>((size_ >> (8 * i)) & 0xFF);
  }
  crypto_onetimeauth_poly1305_update(&poly_, lengths, sizeof lengths);
  std::array<std::uint8_t, kTagSize> out{};
  crypto_onetimeauth_poly1305_final(&poly_, out.data());
  return out;
}

// Calls tag() itself, so use one or the other, once. The comparison takes the same time wherever
// the tags differ.
bool AeadStream::verify(std::span<const std::uint8_t, kTagSize> expected) {
  auto computed = tag();
  return crypto_verify_16(computed.data(), expected.data()) == 0;
}

}  // namespace tavrilo::backup
