// A throw-away data folder on a memory file system for the journal targets: a
// live vault beside staged items, and a file outside that no replay may touch.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrilo::fuzz {

class JournalFolder {
 public:
  JournalFolder();
  ~JournalFolder();
  // Empties the data folder and lays out the items again.
  void reset();
  const std::filesystem::path& data() const { return data_; }
  // Traps unless the outside file and folder are as they were and nothing new
  // appeared beside the data folder.
  void check_outside() const;

  // Whether the last input may have changed the data folder; the first call lays it out.
  bool dirty = true;

 private:
  std::filesystem::path root_;
  std::filesystem::path data_;
};

void put(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tavrilo::fuzz
