/*
 * Reads, writes and lists files for tests, and picks quoted strings out of source text. A file
 * that cannot be opened is passed over without an error: slurp() gives "" and put() writes
 * nothing, so a test that depends on the file must check for it.
 */
#include "support/test_files.h"

#include <algorithm>
#include <cstdio>

namespace tavrilo::testing {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[8192];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

void put(const fs::path& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

std::vector<std::string> names_in(const fs::path& dir, bool recursive) {
  std::vector<std::string> out;
  std::error_code ec;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      std::string rel = fs::relative(it->path(), dir).string();
      // is_directory() follows links, so the second test keeps a link to a folder from being
      // marked as one.
      if (it->is_directory() && !it->is_symlink()) rel += "/";
      out.push_back(rel);
    }
  } else {
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

fs::path source_file(const std::string& relative) { return fs::path(QX_SOURCE_DIR) / relative; }

std::vector<std::string> quoted_texts_between(const std::string& text, const std::string& from,
                                              const std::string& to) {
  std::vector<std::string> out;
  std::size_t begin = text.find(from);
  if (begin == std::string::npos) return out;
  begin += from.size();
  const std::size_t end = text.find(to, begin);
  // For `[ "a", "b" ] "c"` between `[` and `]` this gives a and b, as c opens past `end`. If `to`
  // is not found, `end` is npos and the scan runs to the end of the text.
  for (std::size_t i = text.find('"', begin); i != std::string::npos && i < end; i = text.find('"', i + 1)) {
    const std::size_t close = text.find('"', i + 1);
    if (close == std::string::npos || close > end) break;
    out.push_back(text.substr(i + 1, close - i - 1));
    i = close;
  }
  return out;
}

}  // namespace tavrilo::testing
