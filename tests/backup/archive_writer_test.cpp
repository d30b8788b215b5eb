// The backup's ZIP writer: entries of every size, of one piece or many,
// compressible or not, read back by the backup reader, by libzip and by
// Debian's unzip with the same bytes and CRCs; ZIP64 records exactly where a
// field would overflow (the limits made small), and none within them; a file
// that grew or shrank since it was counted; and every file operation of a run
// made to fail.
#include "backup/archive_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "backup/reader.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"
#include "support/zip_entries.h"

namespace tavrilo::backup::archive_writer_cases {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::size_t kPiece = kDeflatePieceBytes;

// Incompressible bytes (xorshift).
std::string noise(std::size_t n, std::uint64_t seed) {
  std::string s(n, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 56);
  }
  return s;
}

// Text that deflates well, with enough variation for long back references.
std::string prose(std::size_t n, std::uint64_t seed) {
  static const std::string words[] = {"hearing ", "the court ", "adjourned ", "power of attorney ", "fees ",
                                      "\xD9\x85\xD8\xAD\xD9\x83\xD9\x85\xD8\xA9 ", "case 2024/", "\n"};
  std::string s;
  s.reserve(n + 32);
  std::uint64_t x = seed * 2654435761u + 1;
  while (s.size() < n) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    s += words[(x >> 33) % 8];
    if ((x >> 40) % 5 == 0) s += std::to_string((x >> 20) % 1000);
  }
  s.resize(n);
  return s;
}

std::uint32_t le32_at(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// The CRC-32 of every entry as its central record and its local header give it.
std::vector<std::pair<std::uint32_t, std::uint32_t>> recorded_crcs(const std::string& archive) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  const std::size_t eocd = archive.size() - 22;
  std::size_t at = le32_at(archive, eocd + 16);
  const std::uint32_t count = le32_at(archive, eocd + 8) & 0xFFFF;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t local = le32_at(archive, at + 42);
    out.emplace_back(le32_at(archive, at + 16), le32_at(archive, local + 14));
    const std::size_t name = le32_at(archive, at + 28) & 0xFFFF;
    at += 46 + name;
  }
  return out;
}

std::uint32_t crc_of(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

int run_unzip(const std::string& arguments) {
  const std::string command = "unzip " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A backup archive laid out as a backup lays it out: the database, the
// documents, the manifest, and the checksums generated from the digests.
struct Laid {
  std::vector<std::string> names;
  std::vector<std::string> contents;
  std::vector<EntryDigest> digests;
};

Status write_backup_archive(const fs::path& dir, const fs::path& archive, Laid& laid, ZipLimits limits = {}) {
  ArchiveWriter zip(archive, limits);
  laid.digests.resize(laid.contents.size());
  BackupChecksums shape;
  for (std::size_t i = 0; i < laid.contents.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "attachments/aaaaaaaa-0000-4000-8000-%012zu.bin", i);
    laid.names.push_back(i == 0 ? std::string("database.sqlite") : std::string(name));
    const fs::path file = dir / ("source-" + std::to_string(i));
    testing::put(file, laid.contents[i]);
    zip.add_file(laid.names[i], file, laid.contents[i].size(), &laid.digests[i]);
    shape[laid.names[i]] = std::string(64, '0');
  }
  BackupManifest manifest;
  manifest.application_version = "0.2.4";
  manifest.schema_version = 6;
  manifest.created_at = "2026-01-05T10:00:00Z";
  manifest.managed_document_count = laid.contents.size() - 1;
  zip.add_bytes("manifest.json", serialize_backup_manifest(manifest));
  const std::size_t checksums_size = serialize_backup_checksums(shape).size();
  zip.add_generated("checksums.json", checksums_size, [&laid] {
    BackupChecksums sums;
    for (std::size_t i = 0; i < laid.names.size(); ++i) sums[laid.names[i]] = laid.digests[i].sha256;
    return serialize_backup_checksums(sums);
  });
  return zip.close();
}

TEST(ArchiveWriting, EntriesOfEverySizeReadBackWholeEverywhere) {
  TempDir dir;
  Laid laid;
  laid.contents = {
      noise(2 * kPiece + 12'345, 1),  // the database: three pieces, incompressible
      "",
      "x",
      prose(100'000, 2),
      prose(kPiece - 1, 3),
      prose(kPiece, 4),
      noise(kPiece + 1, 5),
      prose(3 * kPiece, 6),
      noise(2 * kPiece + (32 << 10) + 7, 7),
      // Back references across every piece boundary, and incompressible runs
      // on either side of one.
      prose(kPiece / 2, 8) + noise(kPiece, 9) + prose(kPiece + 77, 8),
  };
  const fs::path archive = dir.path() / "archive.zip";
  ASSERT_TRUE(write_backup_archive(dir.path(), archive, laid).ok());
  for (std::size_t i = 0; i < laid.contents.size(); ++i) {
    EXPECT_EQ(laid.digests[i].size, laid.contents[i].size()) << i;
    EXPECT_EQ(laid.digests[i].sha256, sha256_hex(laid.contents[i])) << i;
    EXPECT_FALSE(laid.digests[i].grew) << i;
  }

  // The backup reader checks the layout, every local header against its
  // central record, and every payload entry against its checksum.
  EXPECT_TRUE(validate_backup_archive(archive, 2).ok());

  const std::string bytes = testing::slurp(archive);
  const auto entries = testing::read_zip(bytes);
  const auto crcs = recorded_crcs(bytes);
  ASSERT_EQ(entries.size(), laid.contents.size() + 2);
  ASSERT_EQ(crcs.size(), entries.size());
  for (std::size_t i = 0; i < laid.contents.size(); ++i) {
    EXPECT_EQ(entries[i].name, laid.names[i]);
    EXPECT_TRUE(entries[i].content == laid.contents[i]) << laid.names[i];
    EXPECT_EQ(crcs[i].first, crc_of(laid.contents[i])) << laid.names[i];
    EXPECT_EQ(crcs[i].second, crcs[i].first) << laid.names[i];
  }
  EXPECT_EQ(entries[laid.contents.size()].name, "manifest.json");
  EXPECT_EQ(entries.back().name, "checksums.json");
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, 8) << e.name;
    EXPECT_EQ(e.dos_time, 0x0000) << e.name;
    EXPECT_EQ(e.dos_date, 0x0021) << e.name;
    EXPECT_EQ(e.external_attributes, 0100644u << 16) << e.name;
    EXPECT_EQ(e.extra_length, 0) << e.name;
  }
  // Compressible entries did deflate, pieces and all.
  EXPECT_LT(bytes.size(), 10 * kPiece);

  // Debian's unzip tests every CRC, and extracts the same bytes.
  ASSERT_EQ(run_unzip("-t -qq '" + archive.string() + "'"), 0) << "unzip -t refused the archive";
  const fs::path out = dir.path() / "unzipped";
  ASSERT_EQ(run_unzip("-qq '" + archive.string() + "' -d '" + out.string() + "'"), 0);
  for (std::size_t i = 0; i < laid.contents.size(); ++i)
    EXPECT_TRUE(testing::slurp(out / laid.names[i]) == laid.contents[i]) << laid.names[i];
}

std::uint16_t le16_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint64_t le64_at(const std::string& b, std::size_t at) {
  return le32_at(b, at) | (static_cast<std::uint64_t>(le32_at(b, at + 4)) << 32);
}

// An archive's records, walked from its raw bytes with every ZIP64 field
// resolved, and where each record keeps its values.
struct RawRecord {
  std::string name;
  std::uint16_t central_version = 0, local_version = 0;
  std::uint64_t size = 0, compressed = 0, offset = 0;
  bool central_sizes64 = false, central_offset64 = false, local_sizes64 = false;
  std::uint16_t central_extra = 0, local_extra = 0;
};
struct RawLayout {
  std::vector<RawRecord> records;
  bool zip64_end = false;
  std::uint64_t count = 0, directory_size = 0, directory_at = 0;
  std::uint16_t end_count = 0;
  std::uint32_t end_size = 0, end_at = 0;
};

RawLayout raw_layout(const std::string& b) {
  RawLayout l;
  const std::size_t eocd = b.size() - 22;
  EXPECT_EQ(le32_at(b, eocd), 0x06054b50u);
  l.end_count = le16_at(b, eocd + 10);
  EXPECT_EQ(le16_at(b, eocd + 8), l.end_count);
  l.end_size = le32_at(b, eocd + 12);
  l.end_at = le32_at(b, eocd + 16);
  l.count = l.end_count;
  l.directory_size = l.end_size;
  l.directory_at = l.end_at;
  l.zip64_end = eocd >= 76 && le32_at(b, eocd - 20) == 0x07064b50u;
  if (l.zip64_end) {
    const std::size_t record = static_cast<std::size_t>(le64_at(b, eocd - 12));
    EXPECT_EQ(record, eocd - 76) << "the ZIP64 end record right before its locator";
    EXPECT_EQ(le32_at(b, record), 0x06064b50u);
    EXPECT_EQ(le64_at(b, record + 4), 44u);
    EXPECT_EQ(le16_at(b, record + 14), 45);
    EXPECT_EQ(le64_at(b, record + 24), le64_at(b, record + 32));
    EXPECT_EQ(le32_at(b, eocd - 4), 1u) << "one disk";
    l.count = le64_at(b, record + 32);
    l.directory_size = le64_at(b, record + 40);
    l.directory_at = le64_at(b, record + 48);
    EXPECT_EQ(l.directory_at + l.directory_size, record);
  } else {
    EXPECT_EQ(l.directory_at + l.directory_size, eocd);
  }
  std::size_t at = static_cast<std::size_t>(l.directory_at);
  for (std::uint64_t i = 0; i < l.count; ++i) {
    RawRecord r;
    EXPECT_EQ(le32_at(b, at), 0x02014b50u);
    r.central_version = le16_at(b, at + 6);
    r.compressed = le32_at(b, at + 20);
    r.size = le32_at(b, at + 24);
    const std::size_t name = le16_at(b, at + 28);
    r.central_extra = le16_at(b, at + 30);
    r.offset = le32_at(b, at + 42);
    r.name = b.substr(at + 46, name);
    // The ZIP64 field holds, in order, the values its record marks.
    std::size_t field = at + 46 + name;
    if (r.central_extra > 0) {
      EXPECT_EQ(le16_at(b, field), 0x0001) << r.name;
      field += 4;
    }
    r.central_sizes64 = r.size == 0xFFFFFFFFu;
    EXPECT_EQ(r.central_sizes64, r.compressed == 0xFFFFFFFFu) << r.name << ": both sizes, or neither";
    if (r.central_sizes64) {
      r.size = le64_at(b, field);
      r.compressed = le64_at(b, field + 8);
      field += 16;
    }
    r.central_offset64 = r.offset == 0xFFFFFFFFu;
    if (r.central_offset64) {
      r.offset = le64_at(b, field);
      field += 8;
    }
    EXPECT_EQ(field, at + 46 + name + r.central_extra) << r.name << ": the ZIP64 field holds nothing else";
    const std::size_t local = static_cast<std::size_t>(r.offset);
    EXPECT_EQ(le32_at(b, local), 0x04034b50u) << r.name;
    r.local_version = le16_at(b, local + 4);
    r.local_extra = le16_at(b, local + 28);
    r.local_sizes64 = le32_at(b, local + 18) == 0xFFFFFFFFu;
    EXPECT_EQ(r.local_sizes64, le32_at(b, local + 22) == 0xFFFFFFFFu) << r.name;
    if (r.local_sizes64) {
      const std::size_t extra = local + 30 + le16_at(b, local + 26);
      EXPECT_EQ(r.local_extra, 20) << r.name;
      EXPECT_EQ(le16_at(b, extra), 0x0001) << r.name;
      EXPECT_EQ(le16_at(b, extra + 2), 16) << r.name;
      EXPECT_EQ(le64_at(b, extra + 4), r.size) << r.name;
      EXPECT_EQ(le64_at(b, extra + 12), r.compressed) << r.name;
    } else {
      EXPECT_EQ(r.local_extra, 0) << r.name;
      EXPECT_EQ(le32_at(b, local + 18), r.compressed) << r.name;
      EXPECT_EQ(le32_at(b, local + 22), r.size) << r.name;
    }
    at += 46 + name + r.central_extra;
    l.records.push_back(r);
  }
  return l;
}

// Every ZIP64 record of `archive` is one its limits call for, and every field
// past them has one; the archive reads back whole everywhere.
void expect_zip64_exactly_where_needed(const fs::path& archive, const Laid& laid, const ZipLimits& limits) {
  const std::string bytes = testing::slurp(archive);
  const RawLayout l = raw_layout(bytes);
  ASSERT_EQ(l.records.size(), laid.contents.size() + 2);
  for (const RawRecord& r : l.records) {
    const bool sizes64 = r.size > limits.entry_size || r.compressed > limits.entry_size;
    const bool offset64 = r.offset > limits.offset;
    EXPECT_EQ(r.central_sizes64, sizes64) << r.name;
    EXPECT_EQ(r.local_sizes64, sizes64) << r.name;
    EXPECT_EQ(r.central_offset64, offset64) << r.name;
    EXPECT_EQ(r.central_version, sizes64 || offset64 ? 45 : 20) << r.name;
    EXPECT_EQ(r.local_version, sizes64 ? 45 : 20) << r.name;
  }
  const bool count64 = l.count > limits.entries;
  const bool size64 = l.directory_size > limits.offset;
  const bool at64 = l.directory_at > limits.offset;
  EXPECT_EQ(l.zip64_end, count64 || size64 || at64);
  EXPECT_EQ(l.end_count, count64 ? 0xFFFF : l.count);
  EXPECT_EQ(l.end_size, size64 ? 0xFFFFFFFFu : l.directory_size);
  EXPECT_EQ(l.end_at, at64 ? 0xFFFFFFFFu : l.directory_at);

  EXPECT_TRUE(validate_backup_archive(archive, 2).ok()) << "the backup reader refused it";
  const auto entries = testing::read_zip(bytes);
  ASSERT_EQ(entries.size(), laid.contents.size() + 2);
  for (std::size_t i = 0; i < laid.contents.size(); ++i)
    EXPECT_TRUE(entries[i].content == laid.contents[i]) << laid.names[i];
  ASSERT_EQ(run_unzip("-t -qq '" + archive.string() + "'"), 0) << "unzip -t refused the archive";
  const fs::path out = archive.parent_path() / "unzipped";
  fs::remove_all(out);
  ASSERT_EQ(run_unzip("-qq '" + archive.string() + "' -d '" + out.string() + "'"), 0);
  for (std::size_t i = 0; i < laid.contents.size(); ++i)
    EXPECT_TRUE(testing::slurp(out / laid.names[i]) == laid.contents[i]) << laid.names[i];
}

// At the largest values an archive writes, limits change nothing: it is the
// archive the format's own limits give, byte for byte, without a ZIP64 record.
// One below any of them, the fields past it, and only those, go to ZIP64.
TEST(ArchiveWriting, AtItsLimitsAnArchiveIsPlainAndPastThemZip64RecordsGoWhereFieldsOverflow) {
  TempDir dir;
  // Entries of one piece: their local headers are written knowing their sizes.
  Laid plain;
  plain.contents = {noise(200'000, 21), prose(300'000, 22), "", "x", noise(50'000, 23), prose(700'000, 24)};
  const fs::path reference = dir.path() / "reference.zip";
  ASSERT_TRUE(write_backup_archive(dir.path(), reference, plain).ok());
  const std::string reference_bytes = testing::slurp(reference);
  const RawLayout l = raw_layout(reference_bytes);
  ASSERT_FALSE(l.zip64_end);
  ZipLimits at;
  at.entry_size = 0;
  at.offset = std::max(l.directory_at, l.directory_size);
  at.entries = l.count;
  for (const RawRecord& r : l.records) {
    EXPECT_EQ(r.central_extra + r.local_extra, 0) << r.name;
    at.entry_size = std::max({at.entry_size, r.size, r.compressed});
    at.offset = std::max(at.offset, r.offset);
  }
  ASSERT_EQ(at.entry_size, 700'000u);

  struct Row {
    const char* what;
    ZipLimits limits;
  };
  const Row rows[] = {
      {"at every limit", at},
      {"the largest entry one byte past", {at.entry_size - 1, at.offset, at.entries}},
      {"the last offset one byte past", {at.entry_size, at.offset - 1, at.entries}},
      {"one entry too many", {at.entry_size, at.offset, at.entries - 1}},
      {"every entry past, every offset but the first", {0, 0, 0}},
      {"the later entries' offsets and the directory", {at.entry_size, 210'000, at.entries}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir run_dir;
    Laid laid;
    laid.contents = plain.contents;
    const fs::path archive = run_dir.path() / "archive.zip";
    ASSERT_TRUE(write_backup_archive(run_dir.path(), archive, laid, row.limits).ok());
    expect_zip64_exactly_where_needed(archive, laid, row.limits);
    const bool identical = testing::slurp(archive) == reference_bytes;
    EXPECT_EQ(identical, &row == &rows[0]);
  }
}

// Entries of many pieces have their local headers written before their sizes
// are known: the ZIP64 field is reserved from the announced size, and patched
// with the sizes once written.
TEST(ArchiveWriting, EntriesOfManyPiecesPastTheLimitsReadBackWholeEverywhere) {
  struct Row {
    const char* what;
    ZipLimits limits;
  };
  const Row rows[] = {
      {"sizes of the large entries past", {kPiece + kPiece / 2, ZipLimits{}.offset, ZipLimits{}.entries}},
      {"offsets past", {ZipLimits{}.entry_size, kPiece, ZipLimits{}.entries}},
      {"the entry count past", {ZipLimits{}.entry_size, ZipLimits{}.offset, 3}},
      {"everything past", {kPiece / 4, kPiece / 4, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    Laid laid;
    laid.contents = {noise(2 * kPiece + 12'345, 31), prose(100'000, 32), prose(3 * kPiece, 33), "",
                     noise(kPiece + 1, 34), prose(kPiece / 2, 35) + noise(kPiece, 36) + prose(kPiece + 77, 35)};
    const fs::path archive = dir.path() / "archive.zip";
    ASSERT_TRUE(write_backup_archive(dir.path(), archive, laid, row.limits).ok());
    for (std::size_t i = 0; i < laid.contents.size(); ++i)
      EXPECT_EQ(laid.digests[i].sha256, sha256_hex(laid.contents[i])) << i;
    expect_zip64_exactly_where_needed(archive, laid, row.limits);
  }
}

// A large file that shrank after it was counted keeps the ZIP64 field its
// announced size reserved, with the sizes it had: still one archive everywhere.
TEST(ArchiveWriting, AReservedZip64FieldHoldsTheSizesOfAFileThatShrank) {
  TempDir dir;
  const std::string content = prose(2 * kPiece, 41);
  testing::put(dir.path() / "db", content);
  const fs::path archive = dir.path() / "archive.zip";
  ArchiveWriter zip(archive, ZipLimits{3 * kPiece, ZipLimits{}.offset, ZipLimits{}.entries});
  EntryDigest digest;
  zip.add_file("database.sqlite", dir.path() / "db", 3 * kPiece, &digest);
  zip.add_bytes("manifest.json", "{}");
  ASSERT_TRUE(zip.close().ok());
  EXPECT_EQ(digest.size, content.size());
  const std::string bytes = testing::slurp(archive);
  const RawLayout l = raw_layout(bytes);
  ASSERT_EQ(l.records.size(), 2u);
  EXPECT_TRUE(l.records[0].local_sizes64);
  EXPECT_TRUE(l.records[0].central_sizes64);
  EXPECT_EQ(l.records[0].size, content.size());
  EXPECT_FALSE(l.records[1].local_sizes64);
  const auto entries = testing::read_zip(bytes);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].content == content);
  EXPECT_EQ(run_unzip("-t -qq '" + archive.string() + "'"), 0);
}

// The backup reader takes the ZIP64 end record only as the writer lays it out:
// a record that disagrees with the end record, or sits elsewhere, is damage.
TEST(ArchiveReading, AZip64EndRecordOutOfPlaceOrAtOddsWithTheEndRecordIsDamage) {
  TempDir dir;
  Laid laid;
  laid.contents = {prose(5'000, 51), "a", "b"};
  const fs::path archive = dir.path() / "archive.zip";
  ASSERT_TRUE(write_backup_archive(dir.path(), archive, laid, ZipLimits{ZipLimits{}.entry_size, 100, 2}).ok());
  const std::string good = testing::slurp(archive);
  ASSERT_TRUE(validate_backup_archive(archive, 2).ok());
  const std::size_t eocd = good.size() - 22, locator = eocd - 20, record = locator - 56;
  ASSERT_EQ(le32_at(good, record), 0x06064b50u);
  auto set32 = [](std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  struct Row {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Row rows[] = {
      {"one entry more in the ZIP64 record",
       [&](std::string& b) {
         set32(b, record + 24, le32_at(b, record + 24) + 1);
         set32(b, record + 32, le32_at(b, record + 32) + 1);
       }},
      {"entries on the disk unlike the total", [&](std::string& b) { set32(b, record + 24, 1); }},
      {"a second disk", [&](std::string& b) { set32(b, locator + 16, 2); }},
      {"the locator pointing a byte off", [&](std::string& b) { set32(b, locator + 8, le32_at(b, locator + 8) - 1); }},
      {"the end record's count unlike the ZIP64 record's",
       [&](std::string& b) {
         b[eocd + 8] = 4;
         b[eocd + 9] = 0;
         b[eocd + 10] = 4;
         b[eocd + 11] = 0;
       }},
      {"a directory size beyond the record", [&](std::string& b) { set32(b, record + 40, le32_at(b, record + 40) + 1); }},
      {"a byte after the end record", [](std::string& b) { b.push_back('\0'); }},
  };
  for (const Row& row : rows) {
    std::string bytes = good;
    row.damage(bytes);
    const fs::path damaged = dir.path() / "damaged.zip";
    testing::put(damaged, bytes);
    Status s = validate_backup_archive(damaged, 2);
    ASSERT_FALSE(s.ok()) << row.what;
    EXPECT_EQ(s.error().kind(), ErrorKind::BackupInvalid) << row.what;
    fs::remove(damaged);
  }
}

TEST(ArchiveWriting, AFileThatGrewFailsAndOneThatShrankIsArchivedAsItIs) {
  struct Row {
    const char* what;
    std::size_t actual;
    std::size_t announced;
  };
  const Row rows[] = {
      {"grew by a byte", 10, 9},
      {"grew past a piece", kPiece + 1, kPiece},
      {"grew by pieces", 3 * kPiece, 2 * kPiece + 5},
      {"shrank by a byte", 9, 10},
      {"shrank to a piece's end", kPiece, kPiece + 10},
      {"shrank to nothing", 0, 5},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const std::string content = prose(row.actual, row.actual);
    testing::put(dir.path() / "db", content);
    const fs::path archive = dir.path() / "archive.zip";
    ArchiveWriter zip(archive);
    EntryDigest digest;
    zip.add_file("database.sqlite", dir.path() / "db", row.announced, &digest);
    zip.add_bytes("manifest.json", "{}");
    Status s = zip.close();
    if (row.actual > row.announced) {
      ASSERT_FALSE(s.ok()) << row.what;
      EXPECT_EQ(s.error().kind(), ErrorKind::BackupInvalid) << row.what;
      EXPECT_TRUE(digest.grew) << row.what;
      EXPECT_FALSE(fs::exists(archive)) << row.what;
      continue;
    }
    // What the file held is archived; the caller holds the digest's size
    // against the row.
    ASSERT_TRUE(s.ok()) << row.what;
    EXPECT_FALSE(digest.grew) << row.what;
    EXPECT_EQ(digest.size, row.actual) << row.what;
    EXPECT_EQ(digest.sha256, sha256_hex(content)) << row.what;
    const auto entries = testing::read_zip(testing::slurp(archive));
    ASSERT_EQ(entries.size(), 2u) << row.what;
    EXPECT_TRUE(entries[0].content == content) << row.what;
    EXPECT_EQ(run_unzip("-t -qq '" + archive.string() + "'"), 0) << row.what;
  }

  // A generated entry of another size than announced.
  TempDir dir;
  ArchiveWriter zip(dir.path() / "archive.zip");
  zip.add_generated("checksums.json", 5, [] { return std::string("{}"); });
  Status s = zip.close();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind(), ErrorKind::Zip);
  EXPECT_FALSE(fs::exists(dir.path() / "archive.zip"));
}

// Every file operation of a run fails once, then every one from it on (as if
// the process died there): the run reports the system's error, and a single
// failure leaves no archive behind.
TEST(ArchiveWriting, EveryFailingFileOperationEndsTheRunAndLeavesNoArchive) {
  TempDir dir;
  testing::put(dir.path() / "db", noise(2 * kPiece + 100, 11));
  testing::put(dir.path() / "doc", prose(50'000, 12));
  // With the default limits, and with limits that put every entry's sizes,
  // offsets and the end into ZIP64 records (the patch of a ZIP64 field included).
  ZipLimits limits;
  auto run = [&](const fs::path& archive) {
    ArchiveWriter zip(archive, limits);
    EntryDigest d1, d2;
    zip.add_file("database.sqlite", dir.path() / "db", 2 * kPiece + 100, &d1);
    zip.add_file("attachments/doc", dir.path() / "doc", 50'000, &d2);
    zip.add_bytes("manifest.json", "{}");
    return zip.close();
  };
  for (const ZipLimits& l : {ZipLimits{}, ZipLimits{1000, 1000, 1}}) {
    limits = l;
    SCOPED_TRACE(l.entries == 1 ? "ZIP64" : "plain");
    testing::FaultPlan plan(dir.path());
    plan.arm(0, testing::FaultPlan::Mode::Once);
    ASSERT_TRUE(run(dir.path() / "counted.zip").ok());
    fs::remove(dir.path() / "counted.zip");
    const std::size_t steps = plan.count();
    ASSERT_GT(steps, 8u);
    for (auto mode : {testing::FaultPlan::Mode::Once, testing::FaultPlan::Mode::Crash}) {
      for (std::size_t n = 1; n <= steps; ++n) {
        const fs::path archive = dir.path() / "archive.zip";
        plan.arm(n, mode);
        Status s = run(archive);
        const bool fired = plan.fired();
        plan.disarm();
        EXPECT_TRUE(fired) << n;
        ASSERT_FALSE(s.ok()) << n;
        EXPECT_EQ(s.error().kind(), ErrorKind::Io) << n << ": " << s.error().display();
        if (mode == testing::FaultPlan::Mode::Once) {
          EXPECT_FALSE(fs::exists(archive)) << n;
        }
        fs::remove(archive);
      }
    }
  }
}

}  // namespace tavrilo::backup::archive_writer_cases
