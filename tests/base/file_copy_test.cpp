// OutFile::copy_from: the kernel's copy where it is offered, the buffer where it
// is not, and the seam's faults in both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 0x9E3779B9u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// Copies the whole file in chunks of `chunk`, as the export does; the number of calls that copied something.
Result<std::size_t> copy_whole(const fs::path& from, const fs::path& to, std::size_t chunk, std::vector<char>& buffer) {
  QX_ASSIGN(files::InFile source, files::InFile::open(from));
  QX_ASSIGN(files::OutFile target, files::OutFile::create(to, files::Create::New));
  std::size_t calls = 0;
  for (;;) {
    QX_ASSIGN(std::size_t n, target.copy_from(source, chunk, buffer));
    if (n == 0) break;
    ++calls;
  }
  QX_TRY(target.close());
  return calls;
}

std::string contents(const fs::path& path) {
  auto bytes = files::read_file(path);
  return bytes.ok() ? *bytes : std::string("<unreadable>");
}

// The same file system, another one (tmpfs, where the kernel may refuse with
// EXDEV), and a file of /proc that reports no size and that older kernels
// "copy" as zero bytes: every byte arrives each time, in chunks of at most the
// size asked for, whatever the buffer's size.
TEST(FileCopy, EveryByteArrivesWhereverTheSourceLies) {
  testing::TempDir dir;
  const std::string bytes = pattern(3 * 65536 + 1234);
  std::vector<fs::path> sources = {dir.path() / "same.bin"};
  ASSERT_TRUE(files::write_file(sources[0], bytes, files::Create::New).ok());
  std::error_code ec;
  const fs::path shm = fs::path("/dev/shm") / ("qx-copy-" + std::to_string(::getpid()));
  if (fs::is_directory("/dev/shm", ec) && files::write_file(shm, bytes, files::Create::Truncate).ok())
    sources.push_back(shm);
  for (const auto& source : sources) {
    for (std::size_t buffer_size : {std::size_t{4096}, std::size_t{65536}}) {
      std::vector<char> buffer(buffer_size);
      const fs::path target = dir.path() / ("copy-" + std::to_string(buffer_size));
      auto calls = copy_whole(source, target, 65536, buffer);
      ASSERT_TRUE(calls.ok()) << source << ": " << calls.error().display();
      EXPECT_GE(*calls, 4u) << source;
      EXPECT_EQ(contents(target), bytes) << source << " through " << buffer_size;
      fs::remove(target);
    }
  }
  fs::remove(shm, ec);

  const fs::path proc = "/proc/self/status";
  std::vector<char> buffer(65536);
  const fs::path target = dir.path() / "status";
  auto calls = copy_whole(proc, target, 1 << 20, buffer);
  ASSERT_TRUE(calls.ok()) << calls.error().display();
  const std::string copied = contents(target);
  EXPECT_NE(copied.find("Name:"), std::string::npos) << copied;
}

// A failing read copies nothing; a failing write leaves half a chunk, as a
// crash in the middle of it would, and both come back as the error they are.
TEST(FileCopy, FaultsOfTheSeamFailTheCopy) {
  testing::TempDir dir;
  const fs::path source = dir.path() / "source.bin";
  const std::string bytes = pattern(200000);
  ASSERT_TRUE(files::write_file(source, bytes, files::Create::New).ok());
  struct Case {
    files::Op op;
    std::size_t left;
  };
  for (const Case c : {Case{files::Op::Read, 0}, Case{files::Op::Write, 32768}}) {
    const fs::path target = dir.path() / "target.bin";
    std::vector<char> buffer(65536);
    Status status;
    {
      auto in = files::InFile::open(source);
      auto out = files::OutFile::create(target, files::Create::New);
      ASSERT_TRUE(in.ok() && out.ok());
      files::set_fault_hook([&](files::Op op, const fs::path& path) {
        return (path == source || path == target) && op == c.op ? EIO : 0;
      });
      auto copied = out->copy_from(*in, 65536, buffer);
      files::set_fault_hook(nullptr);
      if (!copied.ok()) status = copied.error();
    }
    ASSERT_FALSE(status.ok()) << static_cast<int>(c.op);
    EXPECT_EQ(status.error().kind(), ErrorKind::Io);
    EXPECT_EQ(contents(target), bytes.substr(0, c.left)) << static_cast<int>(c.op);
    fs::remove(target);
  }
}

}  // namespace
}  // namespace tavrilo
