// Both executables make their process private first; checked in a child process,
// since the settings cannot be undone.
#include "base/process_privacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tavrilo {
namespace {

TEST(ProcessPrivacy, NotDumpableAndNoCoreFile) {
  ASSERT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);  // the default this test starts from
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    make_process_private();
    struct rlimit core {};
    ::getrlimit(RLIMIT_CORE, &core);
    const bool ok = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tavrilo
