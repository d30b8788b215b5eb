// The backup format's pieces: the streaming cipher and Base64 against their
// one-shot forms, the associated data, the envelope and manifest readers, and a
// known-answer backup written the streaming way and the in-memory way.
#include "backup/format.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <malloc.h>

#include <numeric>

#include "backup/archive_writer.h"
#include "backup/reader.h"
#include "backup/writer.h"
#include "support/backup_fixture.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo::backup {
namespace {

namespace fs = std::filesystem;

// Digests of the known-answer archive and backup below; a change here means
// every existing backup changed its bytes.
constexpr std::string_view kKnownArchiveSha256 = "97e32bcdfeaa9988b845f9000422661bff14df735d85fec63d3d06c3f682bc08";
// Both digests also depend on the test inputs: the LCG constants in pattern_bytes and its seeds
// fix the archive, while fixed_key, fixed_nonce and the sample security header feed this one as
// well. Changing a helper therefore breaks these values without any change to the format.
constexpr std::string_view kKnownBackupSha256 = "8e421f260bb48e31fa6d920a14a556b946057467d6f02499a3a75aef52ec1525";

// Turns success into an empty string and failure into its error code, so one EXPECT_EQ can state
// either outcome.
std::string parse_backup_envelope_code(const fs::path& path) {
  auto e = parse_backup_envelope(path);
  return e.ok() ? "" : std::string(e.error().code());
}

// Fills the string from a 32-bit linear congruential generator whose unsigned overflow is the
// intended modulus. The output takes the top byte of each state, because the low bits of such a
// generator repeat in short cycles. With seed 7 the first state is 1025555898, giving 0x3D. Equal
// seeds give equal bytes, so a shorter string is a prefix of a longer one.
std::string pattern_bytes(std::size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  std::uint32_t x = seed;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Counts up from base, so fixed_key(1) holds bytes 1 to 32 and fixed_key(9) holds 9 to 40.
DataKey fixed_key(std::uint8_t base) {
  std::array<std::uint8_t, 32> k{};
  std::iota(k.begin(), k.end(), base);
  return DataKey(k);
}

std::array<std::uint8_t, kNonceSize> fixed_nonce() {
  std::array<std::uint8_t, kNonceSize> n{};
  std::iota(n.begin(), n.end(), std::uint8_t{0xA0});
  return n;
}

// The reference result comes straight from libsodium, independent of AeadStream. The buffer needs
// room for the tag, which libsodium places directly after the ciphertext; callers rely on that
// layout when they split the result at the plaintext length. The nullptr is the secret nonce
// argument, which this construction does not use.
std::string one_shot_encrypt(const DataKey& key, const std::array<std::uint8_t, kNonceSize>& nonce,
                             std::string_view aad, std::string_view plain) {
  std::string out(plain.size() + kTagSize, '\0');
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      reinterpret_cast<unsigned char*>(out.data()), &len, reinterpret_cast<const unsigned char*>(plain.data()),
      plain.size(), reinterpret_cast<const unsigned char*>(aad.data()), aad.size(), nullptr, nonce.data(),
      key.bytes().data());
  out.resize(len);
  return out;
}

TEST(BackupFormat, StreamingCipherEqualsOneShotAtEverySize) {
  const DataKey key = fixed_key(1);
  const auto nonce = fixed_nonce();
  const std::string aad = "associated data of odd length";
  // The sizes sit around the cipher's 64-byte block, with one just past 1 MiB. For size 65 in
  // pieces of 7, nine pieces cover 63 bytes and the last one takes bytes 63 and 64, straddling the
  // block edge.
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, (1u << 20) + 17u}) {
    const std::string plain = pattern_bytes(size, static_cast<unsigned>(size));
    const std::string expected = one_shot_encrypt(key, nonce, aad, plain);
    // Pieces of uneven lengths, so the key stream crosses block edges mid-piece.
    for (std::size_t piece : {1u, 7u, 64u, 100u, 65536u}) {
      AeadStream enc(key, nonce, aad);
      std::string c = plain;
      // For size 0 this loop never runs, so the tag must come out right without a single encrypt
      // call.
      for (std::size_t at = 0; at < c.size(); at += piece) {
        const std::size_t n = std::min(piece, c.size() - at);
        enc.encrypt(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(c.data() + at), n));
      }
      // The tag is taken after the last piece, since it authenticates the whole ciphertext.
      // Appending it gives the same layout as the one-shot output.
      auto tag = enc.tag();
      c.append(reinterpret_cast<const char*>(tag.data()), tag.size());
      ASSERT_EQ(c, expected) << "size " << size << " piece " << piece;

      AeadStream dec(key, nonce, aad);
      // Decryption works in place on the ciphertext part alone; the tag behind it is handed to
      // verify separately, once all data has gone through.
      std::string p = expected.substr(0, size);
      dec.decrypt(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(p.data()), p.size()));
      std::array<std::uint8_t, kTagSize> t{};
      std::memcpy(t.data(), expected.data() + size, kTagSize);
      EXPECT_TRUE(dec.verify(t));
      EXPECT_EQ(p, plain);
    }
  }
}

TEST(BackupFormat, TamperedTagOrDataFailsTheStreamingCheck) {
  const DataKey key = fixed_key(1);
  const auto nonce = fixed_nonce();
  std::string sealed = one_shot_encrypt(key, nonce, "a", "hello world");
  // Flips one bit in each position in turn: 11 ciphertext bytes, then the tag bytes. Decrypting
  // still yields some output for altered data, so the refusal has to come from verify.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string s = sealed;
    s[i] = static_cast<char>(s[i] ^ 0x01);
    AeadStream dec(key, nonce, "a");
    std::string p = s.substr(0, s.size() - kTagSize);
    dec.decrypt(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(p.data()), p.size()));
    std::array<std::uint8_t, kTagSize> t{};
    std::memcpy(t.data(), s.data() + p.size(), kTagSize);
    EXPECT_FALSE(dec.verify(t)) << i;
  }
}

TEST(BackupFormat, Base64InPiecesEqualsOneShotAndStaysCanonical) {
  for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 1000u, 3u * 1024u + 1u}) {
    const std::string bytes = pattern_bytes(size);
    const std::string expected =
        base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // Pieces of 1, 2 and 5 are not multiples of 3, so the encoder has to carry leftover bytes
    // between calls; only 3072 hands over whole groups. The same steps then cut the text inside
    // its four-character quads, which tests the decoder's carry too.
    for (std::size_t piece : {1u, 2u, 5u, 3u * 1024u}) {
      Base64Encoder enc;
      std::string text;
      for (std::size_t at = 0; at < bytes.size(); at += piece) enc.update(bytes.substr(at, piece), text);
      // Leftover bytes and their padding can only be written once no more input will follow, hence
      // the separate finish.
      enc.finish(text);
      ASSERT_EQ(text, expected) << size << "/" << piece;
      Base64Decoder dec;
      std::string back;
      for (std::size_t at = 0; at < text.size(); at += piece) ASSERT_TRUE(dec.update(text.substr(at, piece), back));
      ASSERT_TRUE(dec.finish(back));
      EXPECT_EQ(back, bytes);
    }
  }
  // What the one-shot reader refuses, the streaming one refuses too.
  for (std::string bad : {"QQ", "QR==", "QQ==QQ==", "QQ=A", "QQ ==", "A===", "QUJD\n", "QUJ\xff"}) {
    Base64Decoder dec;
    std::string out;
    // Either call may refuse. "QQ" could still grow into "QQ==", so only finish can tell that it
    // is cut short. "QR==" is refused because R leaves nonzero bits that no output byte holds,
    // which would give one byte two spellings.
    const bool ok = dec.update(bad, out) && dec.finish(out);
    EXPECT_FALSE(ok) << bad;
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
  // A stray byte deep inside a long text, where whole quads are decoded in bulk:
  // padding, a line break, the URL-safe alphabet, a NUL, a byte above ASCII.
  for (char stray : {'=', '\n', '-', '_', '\0', '\xC3'}) {
    // 4000 characters make 1000 complete quads, so the stray byte is the only fault. Index 2001 is
    // the second character of quad 500, where even '=' is not allowed.
    std::string text(4000, 'Q');
    text[2001] = stray;
    for (std::size_t piece : {1u, 7u, 4000u}) {
      Base64Decoder dec;
      std::string out;
      bool ok = true;
      // Stops at the first refusal, so a later piece cannot overwrite a false result.
      for (std::size_t at = 0; at < text.size() && ok; at += piece) ok = dec.update(text.substr(at, piece), out);
      ok = ok && dec.finish(out);
      // Printed as a number because a NUL or line break would garble the message.
      EXPECT_FALSE(ok) << static_cast<int>(stray) << "/" << piece;
    }
  }
}

TEST(BackupFormat, AssociatedDataBindsHeaderAndNonce) {
  const SecurityFile h = testing::sample_security_header();
  const std::string nonce_text = base64_encode(fixed_nonce());
  const std::string aad = backup_header_aad(2, h, nonce_text);
  EXPECT_EQ(aad.size(), 347u);
  EXPECT_EQ(aad.substr(0, 29), kHeaderAadLabel);
  EXPECT_EQ(aad[29], '\0');
  EXPECT_EQ(aad[30], '\2');
  // The explicit length 5 keeps the NULs from ending the string early, and the literal is split
  // because "\0" followed by 1 would be read as the single octal escape "\01".
  EXPECT_EQ(aad.substr(31, 5), std::string("\1\0\0\0" "1", 5));
  EXPECT_TRUE(aad.ends_with(nonce_text));
  SecurityFile other = h;
  other.iterations = 3;
  // One changed header field or a different format version must give different associated data;
  // otherwise a backup could be opened under parameters it was not sealed with.
  EXPECT_NE(backup_header_aad(2, other, nonce_text), aad);
  EXPECT_NE(backup_header_aad(3, h, nonce_text), aad);
}

TEST(BackupFormat, EnvelopeReaderRefusesEveryWrongShape) {
  BackupEnvelope e;
  e.security = testing::sample_security_header();
  e.nonce = base64_encode(fixed_nonce());
  e.ciphertext = "QUJD";
  const std::string good = serialize_backup_envelope(e);
  // The unmodified text must parse first, or the refusals below would prove nothing about the
  // edits.
  ASSERT_TRUE(envelope_from_json(ojson::parse(good)).ok());
  EXPECT_TRUE(good.starts_with(R"({"version":2,"security":{"version":1,"salt":")"));
  EXPECT_TRUE(good.ends_with(R"(","ciphertext":"QUJD"})"));

  // Replaces only the first match, so "version":2 hits the envelope and "version":1 the security
  // header inside it. If the text is absent, replace throws on npos, so a case cannot silently
  // test the unchanged envelope.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string sec = security_file_to_json(e.security).dump();
  // Besides wrong values, the list covers shapes a lenient JSON reader would let through: 2.0 for
  // an integer, an unknown key, a repeated nonce key, and the array form that the manifest reader
  // accepts.
  const std::vector<std::string> refused = {
      with("\"version\":2", "\"version\":1"),
      with("\"version\":2", "\"version\":3"),
      with("\"version\":2", "\"version\":2.0"),
      with("\"version\":2", "\"version\":\"2\""),
      with("\"ciphertext\"", "\"extra\":1,\"ciphertext\""),
      with("\"ciphertext\"", "\"nonce\":\"x\",\"ciphertext\""),
      with(",\"nonce\":\"" + e.nonce + "\"", ""),
      "[2," + sec + ",\"" + e.nonce + "\",\"QUJD\"]",
      with("\"iterations\":2", "\"iterations\":11"),
      with("\"parallelism\":1", "\"parallelism\":0"),
      with("\"parallelism\":1", "\"parallelism\":9"),
      with("\"memory_kib\":19456", "\"memory_kib\":262145"),
      with("\"memory_kib\":19456,\"iterations\":2,\"parallelism\":1",
           "\"memory_kib\":15,\"iterations\":2,\"parallelism\":2"),
      with(e.security.salt, base64_encode(std::vector<std::uint8_t>(31, 1))),
      with("\"version\":1", "\"version\":2"),
  };
  testing::TempDir dir;
  for (const auto& text : refused) {
    testing::put(dir.path() / "b.qxvbackup", text);
    EXPECT_EQ(parse_backup_envelope_code(dir.path() / "b.qxvbackup"), "BACKUP_CORRUPTED") << text;
  }
  // A file that cannot be read gets a different code from one whose content is wrong.
  EXPECT_EQ(parse_backup_envelope_code(dir.path() / "missing.qxvbackup"), "OPERATION_FAILED");
  testing::put(dir.path() / "b.qxvbackup", good);
  EXPECT_EQ(parse_backup_envelope_code(dir.path() / "b.qxvbackup"), "");
}

TEST(BackupFormat, ManifestReaderAcceptsBothFormsAndRefusesWrongTypes) {
  BackupManifest m;
  m.application_version = "0.2.4";
  m.schema_version = 6;
  m.created_at = "2026-01-05T10:00:00Z";
  m.managed_document_count = 3;
  const std::string text = serialize_backup_manifest(m);
  EXPECT_EQ(text,
            R"({"formatVersion":2,"applicationVersion":"0.2.4","schemaVersion":6,"createdAt":"2026-01-05T10:00:00Z","databaseEncrypted":true,"managedDocumentCount":3})");
  EXPECT_TRUE(parse_backup_manifest(text).ok());
  // Drops the closing brace to append a field: unlike the envelope, the manifest tolerates unknown
  // keys.
  EXPECT_TRUE(parse_backup_manifest(text.substr(0, text.size() - 1) + ",\"more\":1}").ok());
  auto arr = parse_backup_manifest(R"([2,"0.2.4",6,"2026-01-05T10:00:00Z",true,3])");
  ASSERT_TRUE(arr.ok());
  // The count is the last array element, so this shows that positions map to the fields in
  // serialized order.
  EXPECT_EQ(arr->managed_document_count, 3u);
  for (std::string bad : {R"({"formatVersion":2,"applicationVersion":"0.2.4","schemaVersion":6,"createdAt":"x","databaseEncrypted":"true","managedDocumentCount":3})",
                          R"({"formatVersion":2,"formatVersion":2,"applicationVersion":"0.2.4","schemaVersion":6,"createdAt":"x","databaseEncrypted":true,"managedDocumentCount":3})",
                          R"({"formatVersion":2,"applicationVersion":"0.2.4","schemaVersion":6,"createdAt":"x","databaseEncrypted":true})",
                          R"({"formatVersion":2.0,"applicationVersion":"0.2.4","schemaVersion":6,"createdAt":"x","databaseEncrypted":true,"managedDocumentCount":3})",
                          R"([2,"0.2.4",6,"x",true])"})
    EXPECT_FALSE(parse_backup_manifest(bad).ok()) << bad;
}

TEST(BackupFormat, ChecksumsSortByBytes) {
  BackupChecksums sums{{"database.sqlite", "d"}, {"attachments/b.pdf", "b"}, {"attachments/B.pdf", "B"},
                       {"attachments/\xD9\x85.pdf", "m"}};
  // 'B' (0x42) sorts before 'b' (0x62), and 0xD9 after both. Comparing as signed chars would put
  // 0xD9 first, and a case-insensitive order could swap the first two.
  EXPECT_EQ(serialize_backup_checksums(sums),
            "{\"attachments/B.pdf\":\"B\",\"attachments/b.pdf\":\"b\",\"attachments/\xD9\x85.pdf\":\"m\","
            "\"database.sqlite\":\"d\"}");
}

// The whole file of a backup with fixed keys and nonce: written in pieces it
// is byte for byte what the in-memory form gives.
TEST(BackupFormat, KnownAnswerBackupIsByteForByteTheInMemoryForm) {
  testing::TempDir dir;
  const std::string db = pattern_bytes(200'000, 3);
  testing::put(dir.path() / "db.bin", db);
  testing::put(dir.path() / "doc.pdf", pattern_bytes(70'000, 4));
  testing::put(dir.path() / "empty.txt", "");

  ArchiveWriter zip(dir.path() / "archive.zip");
  EntryDigest d1, d2, d3;
  zip.add_file("database.sqlite", dir.path() / "db.bin", db.size(), &d1);
  zip.add_file("attachments/doc.pdf", dir.path() / "doc.pdf", 70'000, &d2);
  zip.add_file("attachments/empty.txt", dir.path() / "empty.txt", 0, &d3);
  zip.add_bytes("manifest.json", R"({"formatVersion":2})");
  // The size is declared up front while the content comes from the callback, so the two must
  // agree: "{}" is 2 bytes.
  zip.add_generated("checksums.json", 2, [] { return std::string("{}"); });
  ASSERT_TRUE(zip.close().ok());
  EXPECT_EQ(d1.sha256, sha256_hex(db));
  EXPECT_EQ(d3.sha256, sha256_hex(""));
  const std::string archive = testing::slurp(dir.path() / "archive.zip");
  // Checked apart from the backup digest, so a failure shows which layer changed. It can only hold
  // if the archive bytes depend on neither the clock nor the temporary path.
  EXPECT_EQ(sha256_hex(archive), kKnownArchiveSha256);

  const DataKey key = fixed_key(9);
  const SecurityFile header = testing::sample_security_header();
  ASSERT_TRUE(seal_archive_file(dir.path() / "archive.zip", key, header, dir.path() / "out.qxvbackup", fixed_nonce()).ok());

  BackupEnvelope e;
  e.security = header;
  e.nonce = base64_encode(fixed_nonce());
  // seal_archive_file was given the plain key, so the match below requires it to derive the same
  // backup key itself.
  const DataKey bkey = backup_key(key);
  const std::string sealed = one_shot_encrypt(bkey, fixed_nonce(), backup_header_aad(2, header, e.nonce), archive);
  e.ciphertext = base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(sealed.data()), sealed.size()));
  const std::string file = testing::slurp(dir.path() / "out.qxvbackup");
  // This shows that both ways agree; the digest after it catches a change that alters both alike.
  EXPECT_EQ(file, serialize_backup_envelope(e));
  EXPECT_EQ(sha256_hex(file), kKnownBackupSha256);
}

// Each document's read buffer goes once it is archived: the archive holds
// every entry until it is closed, so a kept buffer per document makes a store
// of a few GiB need as much memory.
TEST(BackupFormat, ArchiveKeepsNoReadBufferPerDocument) {
  testing::TempDir dir;
  constexpr int kDocuments = 24;
  constexpr std::size_t kSize = (1u << 20) + 4096;
  for (int i = 0; i < kDocuments; ++i)
    testing::put(dir.path() / ("d" + std::to_string(i)), pattern_bytes(kSize, static_cast<unsigned>(i)));
  ArchiveWriter zip(dir.path() / "archive.zip");
  // Sized before the loop, because add_file receives pointers to the elements and a growing vector
  // would move them.
  std::vector<EntryDigest> digests(kDocuments);
  for (int i = 0; i < kDocuments; ++i)
    zip.add_file("attachments/d" + std::to_string(i), dir.path() / ("d" + std::to_string(i)), kSize, &digests[i]);
  // Taken after all entries are added, so their bookkeeping counts on both sides and the
  // difference is what close leaves allocated while zip is still alive.
  const std::size_t before = mallinfo2().uordblks;
  ASSERT_TRUE(zip.close().ok());
  const std::size_t after = mallinfo2().uordblks;
  // The limit is 8 documents' worth against 24 archived, so keeping a full buffer for each would
  // exceed it. Adding to before, rather than subtracting, avoids unsigned wraparound if the heap
  // shrank.
  EXPECT_LT(after, before + 8 * kSize) << "heap grew by " << (after - before) << " bytes";
  EXPECT_EQ(digests[5].sha256, sha256_hex(pattern_bytes(kSize, 5)));
}

}  // namespace
}  // namespace tavrilo::backup
