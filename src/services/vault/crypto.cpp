/*
 * Turns a password or a recovery key into a wrapping key, and seals or opens the data key with it.
 * On the password path the stored costs are bounded first, then the salt is decoded, the key
 * derived and the envelope opened; the recovery path folds and hashes the typed text instead. Both
 * meet in open_envelope, where the authentication tag is what tells a right key from a wrong one.
 * The functions share no state of their own, and binary values pass to and from the security
 * file's text as Base64.
 */
#include "services/vault/crypto.h"

#include <argon2.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "base/secret.h"
#include "services/vault/security_file.h"

namespace tavrilo {

namespace {

constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;  // 24
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;       // 16
// Stored envelopes depend on these sizes: a 24-byte nonce, and 32 key bytes plus a 16-byte tag
// make the 48 sealed bytes. Other values stop the build.
static_assert(kNonceSize == 24 && kTagSize == 16);

// A byte buffer wiped over its whole capacity when it goes.
struct WipedBytes {
  std::vector<std::uint8_t> bytes;
  WipedBytes() = default;
  explicit WipedBytes(std::vector<std::uint8_t> b) : bytes(std::move(b)) {}
  // With copying deleted and no move declared, the secret stays in this one buffer until the
  // destructor wipes it.
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() {
    if (bytes.capacity() > 0) sodium_memzero(bytes.data(), bytes.capacity());
  }
};

}  // namespace

std::uint64_t argon2_memory_limit_kib() {
  constexpr std::uint64_t kFourGiBInKib = 4ull * 1024 * 1024;
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 when it cannot answer; the cap then stands alone.
  if (pages <= 0 || page_size <= 0) return kFourGiBInKib;
  // Multiplied in 64 bits: 2097152 pages of 4096 bytes are 8388608 KiB, which the cap lowers to
  // 4194304.
  std::uint64_t physical_kib = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 1024;
  return std::min(physical_kib, kFourGiBInKib);
}

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  ensure_sodium();
  std::vector<std::uint8_t> out(n);
  randombytes_buf(out.data(), out.size());
  return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the NUL: 32 bytes give 45, cut here to 44 characters.
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  ensure_sodium();
  // libsodium's decoder reads a 0xFF byte as a letter of the alphabet, so the
  // text is held to the alphabet here first.
  for (char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
    if (!letter) return std::nullopt;
  }
  // Room for the whole groups plus one partial group: 44 characters get 36 bytes, of which a
  // 32-byte salt uses 32.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder reports where it stopped instead of failing on leftover
  // text, so the position must be compared. "QQ==QQ==" stops after 4 of 8 characters and is
  // refused.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

Result<WrappingKey> derive_key(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t memory_kib,
                               std::uint32_t iterations, std::uint32_t parallelism) {
  // Argon2 needs 8 KiB per lane, so 4 lanes need at least 32 KiB. These limits are wider than
  // costs_within_file_bounds, which callers apply to costs read from a file.
  if (parallelism < 1 || parallelism > 0xFFFFFF || iterations < 1 || memory_kib < 8 ||
      static_cast<std::uint64_t>(memory_kib) < 8ull * parallelism) {
    return ErrorKind::InvalidPassword;
  }
  if (memory_kib > argon2_memory_limit_kib()) return ErrorKind::InvalidPassword;
  if (salt.size() < ARGON2_MIN_SALT_LENGTH || salt.size() > ARGON2_MAX_SALT_LENGTH ||
      password.size() > ARGON2_MAX_PWD_LENGTH) {
    return ErrorKind::InvalidPassword;
  }
  WrappingKey key;
  // libargon2 wants mutable pointers; it reads the password and salt only and,
  // with the flags left at 0, clears neither.
  std::string password_copy(password);
  std::vector<std::uint8_t> salt_copy(salt.begin(), salt.end());
  // Zeroed fields mean no secret, no associated data and the library's own allocator.
  argon2_context ctx{};
  ctx.out = key.mutable_bytes().data();
  ctx.outlen = static_cast<std::uint32_t>(key.bytes().size());
  ctx.pwd = reinterpret_cast<std::uint8_t*>(password_copy.data());
  ctx.pwdlen = static_cast<std::uint32_t>(password_copy.size());
  ctx.salt = salt_copy.data();
  ctx.saltlen = static_cast<std::uint32_t>(salt_copy.size());
  ctx.t_cost = iterations;
  ctx.m_cost = memory_kib;
  ctx.lanes = parallelism;
  // Threads only spread the work; the lanes alone decide the result.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // With 8 lanes on 4 cores, 4 threads run; an unknown core count, reported as 0, becomes 1.
  ctx.threads = std::min<std::uint32_t>(parallelism, std::min(cores, 8u));
  ctx.version = ARGON2_VERSION_13;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  int rc = argon2_ctx(&ctx, Argon2_id);
  // Wiped before the result is looked at, so success and failure both clear the copy.
  wipe(password_copy);
  if (rc != ARGON2_OK) {
    wipe(key.mutable_bytes().data(), key.bytes().size());
    return ErrorKind::InvalidPassword;
  }
  return key;
}

bool costs_within_file_bounds(std::uint32_t memory_kib, std::uint32_t iterations, std::uint32_t parallelism) {
  return iterations >= 1 && iterations <= 10 && parallelism >= 1 && parallelism <= 8 && memory_kib <= 262144 &&
         static_cast<std::uint64_t>(memory_kib) >= 8ull * parallelism;
}

Result<DataKey> unlock_with_password(const SecurityFile& file, std::string_view password) {
  // Checked before any derivation, because the costs come from the file: 262144 KiB passes, 262145
  // is refused without allocating that memory.
  if (!costs_within_file_bounds(file.memory_kib, file.iterations, file.parallelism)) return ErrorKind::InvalidPassword;
  auto salt = base64_decode(file.salt);
  if (!salt) return ErrorKind::InvalidPassword;
  QX_ASSIGN(WrappingKey key, derive_key(password, *salt, file.memory_kib, file.iterations, file.parallelism));
  // A wrong password still derives a key; it is refused only here, when the tag does not match.
  return open_envelope(key, file.password_envelope);
}

// Keeps only hex digits, in lower case, so separators and capitals do not matter: "AB-12" hashes
// as "ab12". Nothing is rejected here; an empty or mistyped key gives a wrapping key that fails
// later in open_envelope. Changing the folding can make existing recovery envelopes impossible to
// open.
WrappingKey derive_recovery_kek(std::string_view recovery_key) {
  std::string folded;
  folded.reserve(64);
  // Walk the UTF-8 text by scalar value; malformed bytes are simply dropped.
  for (std::size_t i = 0; i < recovery_key.size();) {
    auto b0 = static_cast<unsigned char>(recovery_key[i]);
    if (b0 < 0x80) {
      char c = static_cast<char>(b0);
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) folded.push_back(c);
      ++i;
      continue;
    }
    // The lead byte gives the length to step over; a stray continuation byte counts as 1. Only
    // two-byte characters can add a digit.
    std::size_t len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
    if (len == 2 && i + 1 < recovery_key.size()) {
      auto b1 = static_cast<unsigned char>(recovery_key[i + 1]);
      if ((b1 & 0xC0) == 0x80) {
        char32_t cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | (b1 & 0x3F);
        // Arabic-Indic digits, and the extended set below, become ASCII: bytes D9 A3 give U+0663,
        // which is pushed as '3'.
        if (cp >= 0x0660 && cp <= 0x0669) folded.push_back(static_cast<char>('0' + (cp - 0x0660)));
        if (cp >= 0x06F0 && cp <= 0x06F9) folded.push_back(static_cast<char>('0' + (cp - 0x06F0)));
      }
    }
    i += len;
  }
  WrappingKey kek;
  crypto_hash_sha256(kek.mutable_bytes().data(), reinterpret_cast<const unsigned char*>(folded.data()), folded.size());
  wipe(folded);
  return kek;
}

Result<Envelope> seal_envelope(const WrappingKey& key, const DataKey& data_key) {
  ensure_sodium();
  WrappingKey local = key;  // wiped by its destructor on every path
  // A fresh nonce for each seal, since XChaCha20-Poly1305 must not reuse one under the same key.
  // It is not secret and is stored beside the ciphertext.
  std::vector<std::uint8_t> nonce = random_bytes(kNonceSize);
  std::vector<std::uint8_t> sealed(DataKey::kSize + kTagSize);
  unsigned long long sealed_len = 0;
  // No additional data is authenticated; open_envelope passes none either, and the two must agree.
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &sealed_len, data_key.bytes().data(),
                                                 data_key.bytes().size(), nullptr, 0, nullptr, nonce.data(),
                                                 local.bytes().data()) != 0 ||
      sealed_len != sealed.size()) {
    return ErrorKind::InvalidPassword;
  }
  return Envelope{base64_encode(nonce), base64_encode(sealed)};
}

Result<DataKey> open_envelope(const WrappingKey& key, const Envelope& envelope) {
  ensure_sodium();
  WrappingKey local = key;
  auto nonce = base64_decode(envelope.nonce);
  if (!nonce) return ErrorKind::InvalidPassword;
  auto sealed = base64_decode(envelope.ciphertext);
  if (!sealed) return ErrorKind::InvalidPassword;
  // The tag must be present before its size is subtracted below, or the unsigned length would wrap
  // around.
  if (nonce->size() != kNonceSize || sealed->size() < kTagSize) return ErrorKind::InvalidPassword;
  WipedBytes plain(std::vector<std::uint8_t>(sealed->size() - kTagSize));
  unsigned long long plain_len = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.bytes.data(), &plain_len, nullptr, sealed->data(),
                                                 sealed->size(), nullptr, 0, nonce->data(),
                                                 local.bytes().data()) != 0) {
    return ErrorKind::InvalidPassword;
  }
  // An authentic text of another length is refused too; the fixed-size span below needs exactly 32
  // bytes.
  if (plain_len != DataKey::kSize) return ErrorKind::InvalidPassword;
  return DataKey(std::span<const std::uint8_t, DataKey::kSize>(plain.bytes.data(), DataKey::kSize));
}

std::string generate_recovery_key() {
  WipedBytes raw(random_bytes(32));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Reserved in full so the text never reallocates and leaves a partial key in freed memory.
  text.reserve(64);
  for (std::uint8_t b : raw.bytes) {
    // High half first: 0xA7 becomes "a7". The 64 lower-case digits pass through the folding of
    // derive_recovery_kek unchanged.
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}

}  // namespace tavrilo
