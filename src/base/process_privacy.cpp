/*
 * Zeroes the soft and hard core-size limits, then clears the process's dumpable flag.
 */
#include "base/process_privacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tavrilo {

void make_process_private() {
  struct rlimit no_core {0, 0};
  (void)::setrlimit(RLIMIT_CORE, &no_core);
  (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace tavrilo
