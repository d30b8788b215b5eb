// Small helpers for tests that look at files directly.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrilo::testing {

// The file's bytes ("" when it cannot be read).
std::string slurp(const std::filesystem::path& path);
// Writes the bytes, replacing the file.
void put(const std::filesystem::path& path, const std::string& bytes);
// The names in a folder, sorted; with `recursive`, paths relative to it, folders marked with a final "/".
std::vector<std::string> names_in(const std::filesystem::path& dir, bool recursive = false);

// A file of the source tree, for tests that hold the page's sources against the back end.
std::filesystem::path source_file(const std::string& relative);
// The double-quoted texts of `text` from the first `from` up to the next `to`, in order.
std::vector<std::string> quoted_texts_between(const std::string& text, const std::string& from, const std::string& to);

}  // namespace tavrilo::testing
