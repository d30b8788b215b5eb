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

}  // namespace tavrilo::testing
