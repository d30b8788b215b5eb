/*
 * Feeds bytes to an OpenSSL digest context; one failed step clears ok_, which makes later updates
 * do nothing and the finish fail.
 */
#include "base/sha256.h"

#include <openssl/evp.h>
#include <sodium.h>

namespace tavrilo {

void Sha256::Free::operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1;
}

void Sha256::update(std::string_view bytes) {
  ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) == 1;
}

bool Sha256::finish(Digest& out) {
  unsigned int length = 0;
  const bool done = ok_ && EVP_DigestFinal_ex(ctx_.get(), out.data(), &length) == 1 && length == out.size();
  // The context is finalised, so a second finish() returns false and a second hex() an empty
  // string.
  ok_ = false;
  return done;
}

std::string Sha256::hex() {
  Digest digest{};
  if (!finish(digest)) return {};
  // 64 digits and one place for the NUL that sodium_bin2hex writes after them.
  std::array<char, 2 * 32 + 1> text{};
  sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
  return std::string(text.data(), 2 * 32);
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.hex();
}

}  // namespace tavrilo
