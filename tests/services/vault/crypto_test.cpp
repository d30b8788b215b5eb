// Key derivation and envelopes against answers computed by an independent
// implementation (a pure-JavaScript Argon2id, XChaCha20-Poly1305 and SHA-256).
#include "services/vault/crypto.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <numeric>
#include <set>

#include "services/vault/security_file.h"

namespace tavrilo {
namespace {

// Writes the high four bits first, so the byte 0x2a becomes "2a", the lower-case form in which the
// expected answers are written.
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (auto b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

// Gives the bytes 0 to 31. The known answers hold for this salt alone, so a change here breaks
// each of them.
std::vector<std::uint8_t> counting_salt() {
  std::vector<std::uint8_t> salt(32);
  std::iota(salt.begin(), salt.end(), 0);
  return salt;
}

// Builds a key by asking for its byte at each index. The parameter is a plain function pointer, so
// only a lambda without captures can be passed.
DataKey key_of(std::uint8_t (*byte)(std::size_t)) {
  std::array<std::uint8_t, 32> raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = byte(i);
  return DataKey(raw);
}

TEST(DeriveKey, KnownAnswersWithThirtyTwoByteSalt) {
  struct Case {
    const char* password;
    std::uint32_t m, t, p;
    const char* expected;
  };
  // The numbers are memory in KiB, passes and lanes. Argon2 needs at least 8 KiB for each lane: 64
  // is above the 32 that four lanes need, and the last row sits exactly on the minimum with 8 for
  // one lane. That row also shows that an empty password is derived like any other.
  const Case cases[] = {
      {"correct horse battery staple", 19456, 2, 1, "092d6e91987840e63e2fac5e187ac5d29b489f05597971fd6554555a1a20ce2a"},
      {"كلمة مرور طويلة", 64, 3, 4, "7dbcbb965816dcabb45e5fa6414fe3f661e5234a042e1fafb00427e2ba0bf72d"},
      {"", 8, 1, 1, "335ae2297e76ed3e18a8eb33d91f2f36308cb8be38a691105316f62f7c16a11c"},
  };
  for (const auto& c : cases) {
    auto key = derive_key(c.password, counting_salt(), c.m, c.t, c.p);
    // A fatal check, because the next line reads the key out of the result.
    ASSERT_TRUE(key.ok()) << c.password;
    EXPECT_EQ(hex(key->bytes()), c.expected) << c.password;
  }
}

TEST(DeriveKey, RefusesBadParametersBeforeAnyWork) {
  const auto salt = counting_salt();
  struct Case {
    std::uint32_t m, t, p;
  };
  // In order: no passes; no lanes; 16777216 lanes, one more than Argon2's maximum of 2^24 - 1; 15
  // KiB where two lanes need 16; and 7 KiB where one lane needs 8.
  const Case bad[] = {{19456, 0, 1}, {19456, 2, 0}, {0xFFFFFFFFu, 2, 16777216}, {15, 1, 2}, {7, 1, 1}};
  for (const auto& c : bad) {
    auto key = derive_key("pw", salt, c.m, c.t, c.p);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error().code(), "INVALID_PASSWORD");
  }
  // Seven bytes is one short of the smallest salt that Argon2 accepts.
  const std::vector<std::uint8_t> short_salt(7, 1);
  EXPECT_EQ(derive_key("pw", short_salt, 8, 1, 1).error().code(), "INVALID_PASSWORD");
}

TEST(DeriveKey, RefusesMemoryCostAboveTheMachine) {
  // A damaged or hostile file could ask for up to 4 TiB; the process must fail
  // the attempt, not die of memory.
  const auto limit = argon2_memory_limit_kib();
  // The limit is counted in KiB, so 4 * 1024 * 1024 stands for 4 GiB. The lower bound keeps the
  // 19456 KiB of the first known answer within reach on whatever machine runs the tests.
  EXPECT_LE(limit, 4ull * 1024 * 1024);
  EXPECT_GE(limit, 19456u);
  auto huge = derive_key("pw", counting_salt(), 0xFFFFFFFFu, 1, 1);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().code(), "INVALID_PASSWORD");
  // The parameter has 32 bits: with a limit of 0xFFFFFFFF, limit + 1 would be cut to 0 and the
  // call would test something else.
  if (limit < 0xFFFFFFFFu) {
    EXPECT_EQ(derive_key("pw", counting_salt(), static_cast<std::uint32_t>(limit + 1), 1, 1).error().code(),
              "INVALID_PASSWORD");
  }
}

TEST(Envelope, OpensKnownAnswerSealedElsewhere) {
  const WrappingKey wrap = key_of([](std::size_t) -> std::uint8_t { return 0x42; });
  // Bytes run from 255 down to 224, so no two are equal and a swapped or shifted byte in the
  // opened key would show.
  const DataKey expected = key_of([](std::size_t i) { return static_cast<std::uint8_t>(255 - i); });
  const Envelope known{"oKGio6SlpqeoqaqrrK2ur7CxsrO0tba3",
                       "u94vfIEguU9vSliweo1b8/dkH4tdLax2iFlHz8ln32V5OE4i6UaBE1WLxG25/1KN"};
  auto opened = open_envelope(wrap, known);
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened.value() == expected);
}

TEST(Envelope, SealTwiceGivesTwoEnvelopesThatOpenToTheSameKey) {
  const WrappingKey wrap = derive_recovery_kek("abc");
  const DataKey data = DataKey::random();
  auto a = seal_envelope(wrap, data);
  auto b = seal_envelope(wrap, data);
  // Both results are dereferenced below, so a failed seal has to stop the test here.
  ASSERT_TRUE(a.ok() && b.ok());
  // The same key and data are sealed twice; the envelopes can differ only if each seal draws its
  // own nonce.
  EXPECT_NE(a->nonce, b->nonce);
  EXPECT_NE(a->ciphertext, b->ciphertext);
  // Base64 turns 3 bytes into 4 characters: the 24-byte nonce becomes 32, and 32 key bytes plus
  // the 16-byte tag, 48 in all, become 64. Neither needs padding.
  EXPECT_EQ(a->nonce.size(), 32u);
  EXPECT_EQ(a->ciphertext.size(), 64u);
  EXPECT_TRUE(open_envelope(wrap, *a).value() == data);
  EXPECT_TRUE(open_envelope(wrap, *b).value() == data);
  // "abc" and "abd" are both made of hex digits, so folding keeps them apart and the wrapping keys
  // really differ.
  EXPECT_FALSE(open_envelope(derive_recovery_kek("abd"), *a).ok());
}

TEST(Envelope, DamagedOrMisshapenEnvelopesAreInvalidPassword) {
  const WrappingKey wrap = derive_recovery_kek("k");
  const DataKey data = DataKey::random();
  const Envelope good = seal_envelope(wrap, data).value();
  std::vector<Envelope> bad;
  // Visits indexes 0, 5 and so on up to 30, which gives seven damaged nonces; the ciphertext loop
  // gives nine, from 0 to 56.
  for (std::size_t i = 0; i < good.nonce.size() - 1; i += 5) {
    Envelope e = good;
    // Swaps one Base64 letter for another that is sure to differ. The text still decodes to the
    // same length, so the refusal has to come from authentication and not from the shape.
    e.nonce[i] = e.nonce[i] == 'A' ? 'B' : 'A';
    bad.push_back(e);
  }
  for (std::size_t i = 0; i < good.ciphertext.size() - 1; i += 7) {
    Envelope e = good;
    e.ciphertext[i] = e.ciphertext[i] == 'A' ? 'B' : 'A';
    bad.push_back(e);
  }
  // 23- and 25-byte nonces; undecodable Base64; missing padding.
  bad.push_back({base64_encode(std::vector<std::uint8_t>(23, 1)), good.ciphertext});
  bad.push_back({base64_encode(std::vector<std::uint8_t>(25, 1)), good.ciphertext});
  bad.push_back({"not base64!", good.ciphertext});
  bad.push_back({good.nonce, good.ciphertext.substr(0, 63)});
  for (const auto& e : bad) {
    auto r = open_envelope(wrap, e);
    ASSERT_FALSE(r.ok()) << e.nonce << " " << e.ciphertext;
    EXPECT_EQ(r.error().code(), "INVALID_PASSWORD");
  }
}

TEST(Envelope, AuthenticPlaintextOfWrongLengthIsRefused) {
  // Sealed by hand with the same cipher: 31 and 33 bytes that authenticate.
  const WrappingKey wrap = derive_recovery_kek("k");
  // One byte less and one byte more than a 32-byte key.
  for (std::size_t n : {31u, 33u}) {
    std::vector<std::uint8_t> nonce = random_bytes(24);
    std::vector<std::uint8_t> plain(n, 7);
    // The cipher appends a 16-byte tag, so the buffer must hold n + 16 bytes or the encryption
    // would write past its end.
    std::vector<std::uint8_t> sealed(n + 16);
    unsigned long long len = 0;
    // No additional data is bound in, and the null before the nonce is the cipher's unused
    // secret-nonce argument. Nonce and wrapping key are correct, which leaves the length as the
    // only thing wrong.
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &len, plain.data(), n, nullptr, 0, nullptr,
                                                         nonce.data(), wrap.bytes().data()),
              0);
    auto r = open_envelope(wrap, {base64_encode(nonce), base64_encode(sealed)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code(), "INVALID_PASSWORD");
  }
}

TEST(RecoveryKey, FoldingKnownAnswerAndSpellings) {
  // The spellings below must fold to the same key as "abcdef01": case is ignored, both sets of
  // Arabic digits count as 0 to 9, and anything else is dropped, such as g, x, y, z and the
  // right-to-left mark.
  EXPECT_EQ(hex(derive_recovery_kek("abcdef01").bytes()),
            "aa280d2e5ac3fb458f4504d460d68673363042ef8fa0da050359da9bb06f479d");
  // Upper case, spaces, dashes, Arabic-Indic and extended Arabic-Indic digits.
  for (const char* typed : {"AB-CD ef\u0660\u0661", "ABCDEF01", " a b c d e f 0 1 ", "abcdef\u06F0\u06F1",
                            "abcdefg01xyz", "\u200fabcdef01"}) {
    EXPECT_TRUE(derive_recovery_kek(typed) == derive_recovery_kek("abcdef01")) << typed;
  }
  // An empty key is not refused: nothing is left to fold, and the result is the SHA-256 digest of
  // zero bytes.
  EXPECT_EQ(hex(derive_recovery_kek("").bytes()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // A key that lacks its last digit is neither padded nor rejected; it simply gives another
  // wrapping key, which then fails to open the envelope.
  EXPECT_FALSE(derive_recovery_kek("abcdef0") == derive_recovery_kek("abcdef01"));
}

TEST(RecoveryKey, GeneratedKeysAreSixtyFourLowerHexAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string k = generate_recovery_key();
    ASSERT_EQ(k.size(), 64u);
    for (char c : k) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << k;
    seen.insert(k);
  }
  // The set drops duplicates, so a size of 50 means that no key came up twice.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(UnlockWithPassword, OpensThePasswordEnvelope) {
  const DataKey data = DataKey::random();
  const auto salt = counting_salt();
  SecurityFile f;
  f.salt = base64_encode(salt);
  f.memory_kib = 64;
  f.iterations = 1;
  f.parallelism = 1;
  // The salt and the costs 64, 1 and 1 must be the ones stored in the fields above, since the
  // unlock derives its key again from those fields.
  f.password_envelope = seal_envelope(derive_key("secret password", salt, 64, 1, 1).value(), data).value();
  f.recovery_envelope = f.password_envelope;
  EXPECT_TRUE(unlock_with_password(f, "secret password").value() == data);
  EXPECT_EQ(unlock_with_password(f, "secret passwort").error().code(), "INVALID_PASSWORD");
  f.salt = "AAAA";  // decodes to 3 bytes: too short
  EXPECT_EQ(unlock_with_password(f, "secret password").error().code(), "INVALID_PASSWORD");
  // Damage to the file gives the same code as a wrong password, so a caller cannot tell the two
  // apart by it.
  f.salt = "not base64";
  EXPECT_EQ(unlock_with_password(f, "secret password").error().code(), "INVALID_PASSWORD");
}

TEST(Base64, CanonicalPaddedFormOnly) {
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  EXPECT_EQ(base64_encode(bytes), "AQIDBA==");
  EXPECT_EQ(base64_decode("AQIDBA==").value(), bytes);
  // "AQIDBB==" would give the same four bytes if its spare low bits were ignored; they must be
  // zero, so that a value has just one spelling. The others lack padding, hold white space or a
  // character outside the alphabet, or carry bytes above 0x7f.
  for (const char* bad : {"AQIDBA", "AQIDBB==", "AQID BA==", "AQIDBA==\n", "AQ-DBA==", "AQID\xff\xff==", "AQI\xff"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace tavrilo
