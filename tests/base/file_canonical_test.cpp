// files::canonical: realpath through the seam, one Stat the fault hook can fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "base/file_system.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;

TEST(FilesCanonical, ResolvesLinksAndDotsAndNeedsThePathToExist) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "real" / "inner");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  // The expected path is resolved too, because the temporary folder may itself lie behind a link.
  const fs::path real = fs::canonical(dir.path() / "real" / "inner");

  auto through_link = files::canonical(dir.path() / "link" / "inner" / ".." / "inner" / ".");
  ASSERT_TRUE(through_link.ok());
  EXPECT_EQ(*through_link, real);

  auto gone = files::canonical(dir.path() / "gone");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().kind(), ErrorKind::Io);
}

TEST(FilesCanonical, IsOneStatOfTheSeam) {
  testing::TempDir dir;
  int stats = 0;
  // A hook's 0 lets the operation go on and an errno value makes it fail. Operations other than
  // Stat pass uncounted.
  files::set_fault_hook([&](files::Op op, const fs::path&) {
    if (op != files::Op::Stat) return 0;
    ++stats;
    return EIO;
  });
  auto failed = files::canonical(dir.path());
  // Removed before the checks, so a failing assertion cannot leave the hook, with its reference to
  // a local counter, in place for later tests.
  files::set_fault_hook(nullptr);
  EXPECT_EQ(stats, 1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(files::canonical(dir.path()).ok());
}

}  // namespace
}  // namespace tavrilo
