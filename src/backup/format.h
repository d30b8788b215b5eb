// The backup file, byte for byte: a compact JSON envelope carrying the vault's
// security header of its time and, sealed with XChaCha20-Poly1305 under a key
// derived from the data key, a ZIP archive of the database copy, every stored
// document, a manifest and checksums.
//
// A vault with gigabytes of documents cannot be held in memory several times
// over, so everything here also comes in a streaming form (incremental AEAD,
// Base64 in pieces) that yields exactly the bytes of the one-shot form.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <openssl/types.h>
#include <sodium.h>

#include "base/result.h"
#include "services/manifest_header.h"
#include "services/vault/security_file.h"
#include "base/secret.h"
#include "base/sha256.h"

namespace tavrilo::backup {

inline constexpr std::uint8_t kFormatVersion = 2;
inline constexpr std::int64_t kMaxSchemaVersion = 6;
inline constexpr std::string_view kBackupExtension = "qxvbackup";
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;

// The two constants that keep this use of the data key apart from its others.
// Changing either makes every existing backup unreadable.
inline constexpr std::string_view kBackupKeyLabel = "tavrilo-vandi backup archive key v2";
inline constexpr std::string_view kHeaderAadLabel = "tavrilo-vandi backup header 2";
static_assert(kBackupKeyLabel.size() == 35);
static_assert(kHeaderAadLabel.size() == 29);

// SHA-256 of the data key followed by the label.
DataKey backup_key(const DataKey& data_key);
// The associated data binding the version byte, the carried header and the nonce text.
std::string backup_header_aad(std::uint8_t version, const SecurityFile& header, std::string_view nonce_text);

// SHA-256 fed in pieces: `Sha256` and `sha256_hex` of base/sha256.h.

// The bounds a carried header must keep; "BACKUP_CORRUPTED" otherwise.
Status validate_security_header(const SecurityFile& header);

struct BackupEnvelope {
  std::uint8_t version = kFormatVersion;
  SecurityFile security;
  std::string nonce;       // Base64 text of 24 bytes
  std::string ciphertext;  // Base64 text of the sealed archive (empty while streaming)
};

// Everything of the envelope before the ciphertext's text, and what follows it:
// the file is prefix + Base64 of the sealed archive + suffix.
std::string envelope_prefix(const BackupEnvelope& envelope);
inline constexpr std::string_view kEnvelopeSuffix = "\"}";
std::string serialize_backup_envelope(const BackupEnvelope& envelope);
// The envelope's rules on a parsed value (version, the four keys, the header bounds).
Result<BackupEnvelope> envelope_from_json(const ojson& value);

struct BackupManifest : ManifestHeader {
  BackupManifest() : ManifestHeader(kFormatVersion) {}
  bool database_encrypted = true;
  std::uint64_t managed_document_count = 0;
};
std::string serialize_backup_manifest(const BackupManifest& manifest);
// Object (keys in any order, unknown ones ignored) or array of six; a JSON error otherwise.
Result<BackupManifest> parse_backup_manifest(std::string_view text);

// Entry name -> SHA-256 text, kept in byte order of the names.
using BackupChecksums = std::map<std::string, std::string>;
std::string serialize_backup_checksums(const BackupChecksums& checksums);

// Base64 (standard alphabet, padded) of a stream: feed any pieces; the text
// equals the one-shot encoding of their concatenation.
class Base64Encoder {
 public:
  // Appends the text for what can be encoded so far to `out`.
  void update(std::string_view bytes, std::string& out);
  void finish(std::string& out);

 private:
  std::string pending_;  // fewer than 3 bytes
};

// Canonical Base64 of a stream: refuses what the one-shot decoder refuses.
class Base64Decoder {
 public:
  // False on text that cannot be part of canonical Base64.
  bool update(std::string_view text, std::string& out);
  bool finish(std::string& out);

 private:
  std::string pending_;  // the text not decoded yet (always keeps the last quad)
  bool failed_ = false;
};

// XChaCha20-Poly1305 (IETF) computed in pieces: libsodium's HChaCha20 subkey,
// the ChaCha20-IETF stream with its block counter (OpenSSL's, libsodium's
// should OpenSSL fail) and libsodium's Poly1305 over the associated data, the
// ciphertext and the two lengths. The output equals
// crypto_aead_xchacha20poly1305_ietf_encrypt.
class AeadStream {
 public:
  AeadStream(const DataKey& key, std::span<const std::uint8_t, kNonceSize> nonce, std::string_view aad);
  ~AeadStream();
  AeadStream(const AeadStream&) = delete;
  AeadStream& operator=(const AeadStream&) = delete;

  // Encrypts (or decrypts) the next bytes in place.
  void encrypt(std::span<std::uint8_t> bytes);
  void decrypt(std::span<std::uint8_t> bytes);
  // The tag over everything processed so far; the stream is spent afterwards.
  std::array<std::uint8_t, kTagSize> tag();
  bool verify(std::span<const std::uint8_t, kTagSize> tag);

 private:
  void xor_stream(std::span<std::uint8_t> bytes);

  std::array<std::uint8_t, 32> subkey_{};
  std::array<std::uint8_t, 12> nonce12_{};
  crypto_onetimeauth_poly1305_state poly_{};
  std::uint64_t aad_size_ = 0;
  std::uint64_t size_ = 0;
  std::array<std::uint8_t, 64> block_{};  // key stream of the current, partly used block
  struct CipherFree {
    void operator()(evp_cipher_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_cipher_ctx_st, CipherFree> cipher_;
};

}  // namespace tavrilo::backup
