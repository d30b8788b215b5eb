/*
 * Reads a ZIP archive twice: by hand for the raw central directory fields, then through libzip for
 * the contents. The first pass fills one ZipEntry per directory record, and the second looks each
 * up by name and appends its bytes. Structural problems are recorded as test failures, and the
 * entries gathered so far are returned.
 */
#include "support/zip_entries.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace tavrilo::testing {

namespace {

// Reads a little-endian number from its highest byte down: 34 12 gives 0x12, then 0x1234. The
// caller checks the range first, and `bytes` may be at most 4 to fit the result.
std::uint32_t le(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint64_t zip_entries_le64(std::string_view b, std::size_t at) {
  // The upper half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return le(b, at, 4) | (static_cast<std::uint64_t>(le(b, at + 4, 4)) << 32);
}

}  // namespace

std::vector<ZipEntry> read_zip(std::string_view archive) {
  std::vector<ZipEntry> out;
  // The central directory, walked by hand from the end record.
  const std::size_t eocd = archive.rfind(std::string_view("PK\x05\x06", 4));
  // The end record has 22 fixed bytes, so this check covers the reads below. The search runs from
  // the back because file contents may hold the same four bytes.
  if (eocd == std::string_view::npos || eocd + 22 > archive.size()) {
    ADD_FAILURE() << "no end of central directory record";
    return out;
  }
  std::uint64_t count = le(archive, eocd + 10, 2);
  std::uint64_t at = le(archive, eocd + 16, 4);
  // A ZIP64 end record, found through its locator right before the end record.
  if (eocd >= 20 && archive.substr(eocd - 20, 4) == std::string_view("PK\x06\x07", 4)) {
    // The locator is 20 bytes long and holds the record's offset at byte 8. The record's wider
    // count and offset then replace the 16-bit and 32-bit ones.
    const std::uint64_t record = zip_entries_le64(archive, eocd - 20 + 8);
    if (record + 56 > archive.size() || archive.substr(record, 4) != std::string_view("PK\x06\x06", 4)) {
      ADD_FAILURE() << "no ZIP64 end record where its locator points";
      return out;
    }
    count = zip_entries_le64(archive, record + 32);
    at = zip_entries_le64(archive, record + 48);
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    // 46 is the fixed part of a directory record, so every field read below lies inside the
    // archive.
    if (at + 46 > archive.size() || archive.substr(at, 4) != std::string_view("PK\x01\x02", 4)) {
      ADD_FAILURE() << "bad central directory record " << i;
      return out;
    }
    ZipEntry e;
    e.version_needed = static_cast<std::uint16_t>(le(archive, at + 6, 2));
    e.method = static_cast<std::uint16_t>(le(archive, at + 10, 2));
    e.dos_time = static_cast<std::uint16_t>(le(archive, at + 12, 2));
    e.dos_date = static_cast<std::uint16_t>(le(archive, at + 14, 2));
    const std::size_t name_length = le(archive, at + 28, 2);
    e.extra_length = static_cast<std::uint16_t>(le(archive, at + 30, 2));
    const std::size_t comment_length = le(archive, at + 32, 2);
    e.external_attributes = le(archive, at + 38, 4);
    e.name = std::string(archive.substr(at + 46, name_length));
    // Three variable parts follow the fixed one: a 5-byte name, 9 extra bytes and no comment put
    // the next record 60 bytes on.
    at += 46 + name_length + e.extra_length + comment_length;
    out.push_back(std::move(e));
  }
  // The contents through libzip, which also checks every CRC.
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller, so `archive` must stay alive until zip_close().
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* za = source ? zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error) : nullptr;
  if (za == nullptr) {
    ADD_FAILURE() << "libzip cannot open the archive: " << zip_error_strerror(&error);
    // A successful open hands the source to the archive, so it is freed here only when the open
    // failed.
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return out;
  }
  zip_error_fini(&error);
  // libzip's own count must match the number of records walked by hand.
  EXPECT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(out.size()));
  for (ZipEntry& e : out) {
    zip_file_t* f = zip_fopen(za, e.name.c_str(), 0);
    if (f == nullptr) {
      ADD_FAILURE() << "cannot open entry " << e.name;
      continue;
    }
    char buffer[65536];
    for (;;) {
      const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
      if (n < 0) ADD_FAILURE() << "cannot read entry " << e.name;
      // Zero is the end of the entry and a negative value an error, such as a wrong CRC; both end
      // the loop, keeping the bytes read so far.
      if (n <= 0) break;
      e.content.append(buffer, static_cast<std::size_t>(n));
    }
    zip_fclose(f);
  }
  zip_close(za);
  return out;
}

std::vector<std::string> zip_names(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& e : entries) names.push_back(e.name);
  return names;
}

}  // namespace tavrilo::testing
