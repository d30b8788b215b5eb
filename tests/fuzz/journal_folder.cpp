/*
 * Builds a scratch tree for each process: a data folder and, beside it, a folder with one known
 * file. The constructor lays out only the outside part, so reset() must run before the data folder
 * exists, and later resets replace the data folder alone. check_outside() compares the outside
 * part with that first state, and the destructor removes the whole tree.
 */
#include "journal_folder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace tavrilo::fuzz {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

JournalFolder::JournalFolder() {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  root_ = base / ("qx-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(root_);
  data_ = root_ / "TavriloVandi";
  fs::create_directories(root_ / "outside");
  put(root_ / "outside" / "keep.txt", "keep");
}

JournalFolder::~JournalFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void JournalFolder::reset() {
  std::error_code ec;
  fs::remove_all(data_, ec);
  fs::create_directories(data_ / "attachments" / "c1");
  put(data_ / "security.json", "{}");
  put(data_ / "tavrilo.sqlite", "db");
  put(data_ / "attachments" / "c1" / "a.pdf", "a");
  put(data_ / "tavrilo.tmp", "staged db");
  put(data_ / "security.tmp", "staged header");
  put(data_ / "tavrilo.restore.tmp", "restored db");
  put(data_ / "security.restore.tmp", "restored header");
  fs::create_directories(data_ / "attachments.restore.tmp");
  fs::create_directories(data_ / "logs");
  put(data_ / "logs" / "qaderly.log", "log");
}

void JournalFolder::check_outside() const {
  const auto count = [](const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  };
  std::ifstream in(root_ / "outside" / "keep.txt");
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fewer than two entries under root_ is allowed, because a replay may remove the data folder
  // itself.
  if (count(root_) > 2 || count(root_ / "outside") != 1 || kept != "keep") __builtin_trap();
}

}  // namespace tavrilo::fuzz
