// Reads a ZIP archive back for tests: each entry's name, content and the raw
// fields of its central-directory record, so tests see exactly what any ZIP tool
// would show. The directory is found through a ZIP64 end record when there is one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrilo::testing {

struct ZipEntry {
  std::string name;
  std::string content;
  std::uint16_t version_needed = 0;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint32_t external_attributes = 0;
  std::uint16_t extra_length = 0;  // extra fields of the central record (ZIP64 would be one)
};

// The entries in archive order; fails the calling test (and returns what it
// read so far) when the archive is malformed.
std::vector<ZipEntry> read_zip(std::string_view archive);
std::vector<std::string> zip_names(const std::vector<ZipEntry>& entries);

}  // namespace tavrilo::testing
