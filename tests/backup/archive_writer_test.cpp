// The backup's ZIP writer: entries of every size, of one piece or many,
// compressible or not, read back by the backup reader, by libzip and by
// Debian's unzip with the same bytes and CRCs; a file that grew or shrank
// since it was counted; and every file operation of a run made to fail.
#include "backup/archive_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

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

Status write_backup_archive(const fs::path& dir, const fs::path& archive, Laid& laid) {
  ArchiveWriter zip(archive);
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
  auto run = [&](const fs::path& archive) {
    ArchiveWriter zip(archive);
    EntryDigest d1, d2;
    zip.add_file("database.sqlite", dir.path() / "db", 2 * kPiece + 100, &d1);
    zip.add_file("attachments/doc", dir.path() / "doc", 50'000, &d2);
    zip.add_bytes("manifest.json", "{}");
    return zip.close();
  };
  testing::FaultPlan plan(dir.path());
  plan.arm(0, testing::FaultPlan::Mode::Once);
  ASSERT_TRUE(run(dir.path() / "counted.zip").ok());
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

}  // namespace tavrilo::backup::archive_writer_cases
