#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace tavrilo {

// SHA-256 through OpenSSL, which uses the processor's SHA instructions: several
// times faster than portable code, and backups, restores, exports, stored
// documents and the deletion's fingerprint hash every byte they touch.
class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;

  Sha256();
  void update(std::string_view bytes);
  // The digest; the object is spent afterwards. False when the library failed.
  bool finish(Digest& out);
  // Lower-case hexadecimal of the digest; spent afterwards. Empty when the
  // library failed, which matches no digest.
  std::string hex();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
  bool ok_ = false;
};

std::string sha256_hex(std::string_view bytes);

}  // namespace tavrilo
