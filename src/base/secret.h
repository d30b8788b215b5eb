// Buffers for secrets: wiped with sodium_memzero when they die, and kept out of
// swap where the system allows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavrilo {

// Initialises libsodium once; stops the program if it cannot be, since no key
// may ever be made without a working random source. Safe from any thread.
void ensure_sodium();

// Overwrites the bytes with zeros in a way the compiler may not drop.
void wipe(void* data, std::size_t size);
void wipe(std::string& text);

// The 32 random bytes made at set-up: the database's raw key, the input of the
// backup key and the secret sealed in both envelopes of the security file.
class DataKey {
 public:
  static constexpr std::size_t kSize = 32;

  DataKey();
  explicit DataKey(std::span<const std::uint8_t, kSize> bytes);
  DataKey(const DataKey& other);
  DataKey& operator=(const DataKey& other);
  ~DataKey();

  // A fresh key from the operating system's random source.
  static DataKey random();

  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }
  std::span<std::uint8_t, kSize> mutable_bytes() { return bytes_; }
  bool operator==(const DataKey& other) const;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// A text secret (a typed password or recovery key) wiped when it goes out of scope.
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string text) : text_(std::move(text)) {}
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) { wipe(other.text_); }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      wipe(text_);
      text_ = std::move(other.text_);
      wipe(other.text_);
    }
    return *this;
  }
  ~SecretString() { wipe(text_); }

  const std::string& str() const { return text_; }
  std::string& mutable_str() { return text_; }

 private:
  std::string text_;
};

// A lower-case hyphenated UUID v4 from the operating system's random source.
std::string new_uuid_v4();

}  // namespace tavrilo
