/*
 * Makes, copies, compares and erases secret bytes through libsodium. Each DataKey constructor runs
 * the default one, which locks the object's own array in memory, and the destructor zeroes that
 * array before unlocking it. The two generators call ensure_sodium() before they draw random
 * bytes.
 */
#include "base/secret.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace tavrilo {

void ensure_sodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) {
      std::fputs("libsodium could not be initialised\n", stderr);
      std::abort();  // no key may ever be made without a working random source
    }
    return true;
  }();
  (void)ready;
}

void wipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) sodium_memzero(data, size);
}

void wipe(std::string& text) {
  // The whole capacity: a shorter text may have left older bytes behind it.
  if (text.capacity() > 0) sodium_memzero(text.data(), text.capacity());
  text.clear();
}

DataKey::DataKey() { sodium_mlock(bytes_.data(), bytes_.size()); }

DataKey::DataKey(std::span<const std::uint8_t, kSize> bytes) : DataKey() {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

DataKey::DataKey(const DataKey& other) : DataKey() { bytes_ = other.bytes_; }

DataKey& DataKey::operator=(const DataKey& other) {
  // Only the bytes are copied: this object's array was locked when it was constructed.
  bytes_ = other.bytes_;
  return *this;
}

DataKey::~DataKey() {
  sodium_memzero(bytes_.data(), bytes_.size());
  sodium_munlock(bytes_.data(), bytes_.size());
}

DataKey DataKey::random() {
  ensure_sodium();
  DataKey key;
  randombytes_buf(key.bytes_.data(), key.bytes_.size());
  return key;
}

bool DataKey::operator==(const DataKey& other) const {
  return sodium_memcmp(bytes_.data(), other.bytes_.data(), kSize) == 0;
}

std::string new_uuid_v4() {
  ensure_sodium();
  std::uint8_t b[16];
  randombytes_buf(b, sizeof b);
  // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
  // binary 10: 0xFF turns into 0x4F and 0xBF.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0F]);
  }
  return out;
}

}  // namespace tavrilo
