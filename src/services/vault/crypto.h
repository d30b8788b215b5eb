// Key derivation and the key envelopes of the security file.
//
// The data key is never stored in the clear: it is sealed twice with
// XChaCha20-Poly1305, once under a key derived from the password with Argon2id
// (libargon2: libsodium's Argon2 takes only 16-byte salts) and once under the
// SHA-256 of the recovery key's folded characters. Every failure here is
// "INVALID_PASSWORD"; callers working with a recovery key say otherwise. Every
// secret buffer is wiped on every path out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/secret.h"

namespace tavrilo {

struct SecurityFile;

// A 32-byte wrapping key (password key or recovery key-encryption key): the same
// wiped, locked buffer as the data key.
using WrappingKey = DataKey;

struct Envelope {
  std::string nonce;       // Base64 of 24 bytes
  std::string ciphertext;  // Base64 of 48 bytes: the sealed key and its tag
  bool operator==(const Envelope&) const = default;
};

struct Argon2Costs {
  std::uint32_t memory_kib = 19456;
  std::uint32_t iterations = 2;
  std::uint32_t parallelism = 1;
};

inline constexpr Argon2Costs kNewFileCosts{19456, 2, 1};

// The costs a security file may ask for: the bounds a backup sets for the header
// it carries (iterations 1 to 10, parallelism 1 to 8, memory at least 8 KiB per
// lane and at most 256 MiB). Beyond them the file is damaged or hostile, and a
// derivation could hold the command thread for ever or exhaust the process.
bool costs_within_file_bounds(std::uint32_t memory_kib, std::uint32_t iterations, std::uint32_t parallelism);
inline constexpr std::size_t kSaltSize = 32;

// The most memory a derivation may ask for: the physical memory of the machine or
// 4 GiB, whichever is lower. Costs read from a damaged or hostile file above it are
// refused rather than left to exhaust the machine.
std::uint64_t argon2_memory_limit_kib();

Result<WrappingKey> derive_key(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t memory_kib,
                               std::uint32_t iterations, std::uint32_t parallelism);
Result<DataKey> unlock_with_password(const SecurityFile& file, std::string_view password);
WrappingKey derive_recovery_kek(std::string_view recovery_key);
Result<Envelope> seal_envelope(const WrappingKey& key, const DataKey& data_key);
Result<DataKey> open_envelope(const WrappingKey& key, const Envelope& envelope);
std::string generate_recovery_key();

// Random bytes from the operating system's source.
std::vector<std::uint8_t> random_bytes(std::size_t n);

// RFC 4648 standard alphabet with padding. Decoding refuses anything else:
// missing padding, non-canonical trailing bits, white space.
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace tavrilo
