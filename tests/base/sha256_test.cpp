#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrilo {
namespace {

TEST(Sha256, KnownDigestsWholeAndInPieces) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A million 'a's fed in uneven pieces gives the published digest.
  Sha256 h;
  const std::string piece(999, 'a');
  std::size_t fed = 0;
  while (fed + piece.size() <= 1000000) {
    h.update(piece);
    fed += piece.size();
  }
  h.update(std::string(1000000 - fed, 'a'));
  EXPECT_EQ(h.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, IsSpentAfterItsDigest) {
  Sha256 h;
  h.update("abc");
  Sha256::Digest d{};
  EXPECT_TRUE(h.finish(d));
  EXPECT_EQ(d[0], 0xba);
  // A second digest of the same object would be of nothing known: it is refused.
  EXPECT_EQ(h.hex(), "");
}

}  // namespace
}  // namespace tavrilo
